# SPDX-License-Identifier: MIT
"""A private X desktop and the processes on it.

A PrivateDesktop runs its own Xvfb (or, for several monitors, Xorg with the
dummy driver), openbox, D-Bus session, accessibility bus and, unless told not
to, PulseAudio (null sink "rec" plus a silent keep-alive
stream), all in a private temporary directory, so parallel runs never meet and
the user's own desktop is never touched. Every process it starts lives in its
own process group and carries a marker in its environment; leaving the
context stops them all, on failure too.

Run as a program it holds one desktop open for another tool (bench/run.sh):

    python3 xsession.py --exports FILE [--screen 1280x1024] [--keepalive-ms 20]

writes the desktop's environment to FILE as shell exports once it is up, and
closes the desktop on SIGTERM or SIGINT, or when its parent goes away.
"""

import argparse
import ctypes
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

RATE = 48000  # the null sink's sample rate


class HarnessError(RuntimeError):
    pass


_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # Own session for a clean group kill, yet gone when the test process is
    # killed outright (a CTest timeout) before it can clean up.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _pid_namespace(pid="self"):
    try:
        return os.readlink("/proc/%s/ns/pid" % pid)
    except OSError:
        return None


def sweep_orphans():
    """Kills what a killed earlier run left: processes whose owning test process is gone."""
    # The owner is named by a pid of the namespace the run was in. A run in a
    # container or a chroot with a pid namespace of its own is visible here
    # too, and its owners' pids mean nothing in ours: left in, the host's
    # tests killed the desktops of the container's tests running beside them.
    own = _pid_namespace()
    for d in os.listdir("/proc"):
        if not d.isdigit() or _pid_namespace(d) != own:
            continue
        try:
            with open("/proc/%s/environ" % d, "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        owner = [e for e in env if e.startswith(b"CORVANA_DESKTOP_OWNER=")]
        if owner and not os.path.exists("/proc/%s" % owner[0].split(b"=", 1)[1].decode()):
            try:
                os.kill(int(d), signal.SIGKILL)
            except OSError:
                pass


def wait_until(predicate, timeout, interval=0.05):
    """Polls predicate until it returns something true or the time is up; returns its value."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= end:
            return value
        time.sleep(interval)


def stop_group(proc, grace=2.0):
    """Ends a process started in a session of its own, and everything in its group."""
    if proc is None:
        return
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 2.0)):
        try:
            os.killpg(proc.pid, sig)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            proc.wait(wait)
            break
        except subprocess.TimeoutExpired:
            continue
    # The group may outlive its leader.
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    for f in (proc.stdin, proc.stdout):
        if f:
            try:
                f.close()
            except OSError:
                pass


def end_session(procs, root, started, stop=None):
    """Ends a session's processes, last started first, then whatever slipped
    out of their groups (it still carries the session's marker), and removes
    its folder (kept with CORVANA_DESKTOP_KEEP) and the X locks it left."""
    for _, proc in reversed(procs):
        (stop or stop_group)(proc)
    if not root:
        return
    remove_stale_x_locks(started)
    for pid in marked(root):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if not os.environ.get("CORVANA_DESKTOP_KEEP"):
        shutil.rmtree(root, ignore_errors=True)


def checked_run(cmd, timeout, **kwargs):
    """Runs cmd to its end and returns what it wrote to stdout, as text. Its
    output goes to files, not pipes: a program it leaves running (Wine's
    services) holds them open, and a pipe would never end. Raises HarnessError
    naming the command, its exit status and the end of what it wrote when it
    fails or outlasts timeout."""
    kwargs.setdefault("stdin", subprocess.DEVNULL)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        try:
            status = subprocess.run(cmd, stdout=out, stderr=err, timeout=timeout,
                                    **kwargs).returncode
            seen = "exit status %d" % status
        except subprocess.TimeoutExpired:
            status, seen = None, "no end within %s s" % timeout
        out.seek(0)
        err.seek(0)
        stdout = out.read().decode(errors="replace")
        if status != 0:
            wrote = (err.read().decode(errors="replace") + stdout).strip()
            raise HarnessError("%s: expected exit status 0, saw %s; it wrote: %s"
                               % (shlex.join(str(c) for c in cmd), seen,
                                  wrote[-2000:] or "nothing"))
        return stdout


def remove_stale_x_locks(since):
    """Removes the lock files in /tmp of X servers that are gone, made since
    `since` (a time.time()). An X server ended by SIGKILL, or XWayland ended
    with its compositor, leaves its lock behind; the next server on that
    display would take it over, but nothing else ever removes it."""
    for name in os.listdir("/tmp"):
        if not re.fullmatch(r"\.X\d+-lock", name):
            continue
        path = os.path.join("/tmp", name)
        try:
            if os.stat(path).st_mtime < since:
                continue
            with open(path) as f:
                pid = int(f.read().strip())
            if not os.path.exists("/proc/%d" % pid):
                os.unlink(path)
        except (OSError, ValueError):
            pass


def marked(marker):
    """Pids of live processes whose environment holds marker."""
    found = []
    needle = marker.encode()
    for d in os.listdir("/proc"):
        if not d.isdigit() or int(d) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % d, "rb") as f:
                env = f.read()
            with open("/proc/%s/stat" % d) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
        except OSError:
            continue
        if needle in env:
            found.append(int(d))
    return found


class Monitor:
    """One monitor of a layout: "WxH+X+Y", "*" in front for the primary one."""

    def __init__(self, spec):
        m = re.fullmatch(r"(\*?)(\d+)x(\d+)\+(\d+)\+(\d+)", spec)
        if not m:
            raise ValueError("a monitor is WxH+X+Y, saw %r" % spec)
        self.primary = bool(m.group(1))
        self.w, self.h, self.x, self.y = (int(n) for n in m.groups()[1:])

    def xrandr(self):
        # Sizes in millimetres at 96 dpi, which is what Qt then computes.
        return "%d/%dx%d/%d+%d+%d" % (self.w, round(self.w * 25.4 / 96), self.h,
                                      round(self.h * 25.4 / 96), self.x, self.y)

    def rect(self):
        return self.x, self.y, self.w, self.h


class Session:
    """What every private session does on the way in and out: it sweeps up
    what a killed earlier run left, works in a fresh folder, and ends all it
    started (also when its start fails). A subclass sets `prefix`, starts its
    processes in `_start` and keeps them in `self.procs`."""

    prefix = "corvana-session-"

    def _check(self):
        """Raises HarnessError where the session cannot run here."""

    def __enter__(self):
        self._check()
        sweep_orphans()
        self.started = time.time()
        self.root = tempfile.mkdtemp(prefix=self.prefix)
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        end_session(self.procs, self.root, getattr(self, "started", 0), self.stop)
        self.procs = []

    def stop(self, proc, grace=2.0):
        stop_group(proc, grace)


class PrivateDesktop(Session):
    prefix = "corvana-desktop-"
    # keepalive_ms: the latency the silent stream asks of the sink. 5 ms keeps
    # the sink from rewinding when a new stream starts, which would cost the
    # monitor the first 15-20 ms of every tone (tests/desktop/README.md).
    # wm: the window manager: "openbox", "fluxbox", "i3", "mutter" (GNOME's, on
    # X11), "metacity", "marco", "awesome" or "kwin_x11" (Plasma's); or "mutter-wayland", GNOME's Wayland session
    # (headless), whose XWayland is the X display.
    # monitors: monitors as xrandr lays them out, "WxH+X+Y", the primary one
    # marked "*" ("1920x1080+0+0", "*1280x1024+1920+0"). Xvfb ignores such a
    # layout, so a desktop with monitors runs Xorg's dummy driver instead, on
    # a screen that holds them all.
    def __init__(self, sound=True, width=1280, height=800, keepalive_ms=5, wm="openbox",
                 monitors=()):
        self.sound = sound
        self.wm = wm
        # XWayland without a root window of its own: screenshots of the root show nothing.
        self.rootless = wm == "mutter-wayland"
        self.monitors = [Monitor(m) for m in monitors]
        if self.monitors:
            width = max(m.x + m.w for m in self.monitors)
            height = max(m.y + m.h for m in self.monitors)
        self.width, self.height = width, height
        self.keepalive_ms = keepalive_ms
        self.procs = []  # (name, Popen), in start order
        self.root = None
        self.env = None
        self.display = None
        self.pulse = None
        self.keepalive = None

    def _dir(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    def _session_env(self):
        """The session's own environment, made with its directories."""
        home = self._dir("home")
        pulse = self._dir("pulse")
        self._dir("logs")
        # Nothing inherited: not the caller's display, bus or sound server.
        return {
            "PATH": "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
            "LANG": "C.UTF-8",
            "HOME": home,
            "TMPDIR": self._dir("tmp"),
            "XDG_RUNTIME_DIR": self._dir("runtime"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "PULSE_RUNTIME_PATH": pulse,
            "PULSE_STATE_PATH": os.path.join(pulse, "state"),
            "PULSE_SERVER": "unix:" + os.path.join(pulse, "native"),
            "CORVANA_DESKTOP_RUN": self.root,
            "CORVANA_DESKTOP_OWNER": str(os.getpid()),
        }

    def _start(self):
        self.env = self._session_env()
        if self.wm == "mutter-wayland":
            self._start_dbus()
            self._start_wayland_session()
        else:
            self._start_x()
            # Before the window manager: mutter takes names on the session bus, and
            # without one it would find the caller's.
            self._start_dbus()
            self._start_wm()
        self._start_atspi()
        if self.sound:
            self.start_sound()

    # -- processes --------------------------------------------------------

    def spawn(self, name, cmd, env=None, stdout=None, stderr=None, **kw):
        logs = os.path.join(self.root, "logs")
        if stdout is None:
            stdout = open(os.path.join(logs, "%s-%d.out" % (name, len(self.procs))), "wb")
        if stderr is None:
            stderr = open(os.path.join(logs, "%s-%d.err" % (name, len(self.procs))), "wb")
        try:
            proc = subprocess.Popen(cmd, env=env or self.env, stdout=stdout, stderr=stderr,
                                    start_new_session=True, preexec_fn=_die_with_parent, **kw)
        except FileNotFoundError:
            raise HarnessError("%s is not installed: run scripts/deps.sh desktop" % cmd[0])
        # The child holds its own copies of the log files.
        for f in (stdout, stderr):
            if hasattr(f, "close"):
                f.close()
        self.procs.append((name, proc))
        return proc

    marked = staticmethod(marked)

    def x(self, cmd, timeout=20, check=True):
        """Runs an X client against this desktop; returns its stdout."""
        try:
            r = subprocess.run(cmd, env=self.env, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            if check:
                raise HarnessError("%s did not finish within %d s" % (cmd[0], timeout))
            return ""
        if check and r.returncode != 0:
            raise HarnessError("%s failed (%d): %s" % (" ".join(cmd[:3]), r.returncode,
                                                        r.stderr.decode(errors="replace")))
        return r.stdout.decode(errors="replace")

    # -- X ----------------------------------------------------------------

    def _start_x(self):
        if self.monitors:
            self._start_xorg()
            return
        self._start_server("Xvfb", ["Xvfb", "-screen", "0",
                                    "%dx%dx24" % (self.width, self.height)])

    # The compositors' XWayland (wlroots: sway) takes a display among :0 to
    # :32 only; the tests' own X servers keep out of that range, so that a
    # full parallel run never leaves a compositor without one.
    FIRST_DISPLAY = 100

    def _start_server(self, name, cmd, **kw):
        number = self.FIRST_DISPLAY + os.getpid() % 1000
        for _ in range(200):
            while os.path.exists("/tmp/.X%d-lock" % number):
                number += 1
            if self._try_server(name, cmd + [":%d" % number], **kw):
                self.env["DISPLAY"] = self.display
                return
            # Another test's server took that number first.
            number += 1
        raise HarnessError("%s found no free display from :%d on (its logs: %s)"
                           % (name, self.FIRST_DISPLAY, os.path.join(self.root, "logs")))

    def _try_server(self, name, cmd, **kw):
        rfd, wfd = os.pipe()
        try:
            proc = self.spawn(name, cmd + ["-displayfd", str(wfd), "-nolisten", "tcp",
                                           "-noreset"], pass_fds=(wfd,), **kw)
        finally:
            os.close(wfd)
        buf = b""
        end = time.monotonic() + 20
        while not buf.endswith(b"\n") and time.monotonic() < end:
            ready, _, _ = select.select([rfd], [], [], 1)
            if ready:
                chunk = os.read(rfd, 64)
                if not chunk:
                    break
                buf += chunk
        os.close(rfd)
        if not buf.strip():
            # A server that found its number taken closes the pipe as it ends.
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
            if proc.poll() is None:
                raise HarnessError("%s did not report a display in 20 s (its logs: %s)"
                                   % (name, os.path.join(self.root, "logs")))
            self.procs.remove((name, proc))
            return False
        self.display = ":" + buf.decode().strip()
        return True

    XORG_CONF = """Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam %(kib)d
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "screen" 100.00 %(w)d %(w1)d %(w2)d %(w3)d %(h)d %(h1)d %(h2)d %(h3)d
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "screen"
        Virtual %(w)d %(h)d
    EndSubSection
EndSection
"""

    def _start_xorg(self):
        if not shutil.which("Xorg") or not os.path.exists(
                "/usr/lib/xorg/modules/drivers/dummy_drv.so"):
            raise HarnessError("Xorg's dummy driver is not installed: run scripts/deps.sh "
                               "monitors")
        w, h = self.width, self.height
        config = os.path.join(self.root, "xorg.conf")
        with open(config, "w") as f:
            f.write(self.XORG_CONF % {"kib": (w * h * 4 + 1023) // 1024 + 1024, "w": w,
                                      "w1": w + 16, "w2": w + 32, "w3": w + 48, "h": h,
                                      "h1": h + 2, "h2": h + 4, "h3": h + 6})
        # Paths relative to the desktop's directory: Xorg takes no other from
        # a user who is not root.
        self._start_server("Xorg", ["Xorg", "-config", os.path.basename(config), "-logfile",
                                    os.path.join("logs", "Xorg.log"), "-novtswitch",
                                    "-sharevts"], cwd=self.root)
        # The dummy driver has one output; each monitor is a part of it, and
        # the primary one holds the output itself.
        for i, m in enumerate(sorted(self.monitors, key=lambda m: not m.primary)):
            self.x(["xrandr", "--setmonitor", ("*" if m.primary else "") + "M%d" % i,
                    m.xrandr(), "DUMMY0" if i == 0 else "none"])
        listed = self.x(["xrandr", "--listmonitors"])
        if "Monitors: %d" % len(self.monitors) not in listed:
            raise HarnessError("xrandr did not lay out the monitors: %s" % listed)

    def _start_wayland_session(self):
        """mutter as a headless Wayland compositor with XWayland. It picks the X display
        and writes the XAUTHORITY file X clients need, and tells both to the command it
        starts, which writes its environment down."""
        told = os.path.join(self.root, "mutter-session.env")
        self.spawn("mutter", [
            "mutter", "--wayland", "--headless", "--virtual-monitor",
            "%dx%d" % (self.width, self.height), "--", "sh", "-c",
            'env > "$0.partial" && mv "$0.partial" "$0" && exec sleep infinity', told])
        if not wait_until(lambda: os.path.exists(told), 30):
            raise HarnessError("mutter did not start its session (no XWayland display)")
        with open(told) as f:
            session = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        for name in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"):
            if not session.get(name):
                raise HarnessError("mutter's session has no %s" % name)
            self.env[name] = session[name]
        self.display = self.env["DISPLAY"]
        if not wait_until(lambda: "window id" in self.x(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False), 15):
            raise HarnessError("mutter did not manage XWayland's windows")

    def _start_wm(self):
        if self.wm == "i3":
            # Its own configuration, not the system's (which starts a wizard and a bar).
            config = os.path.join(self.root, "i3.config")
            with open(config, "w") as f:
                f.write("font pango:DejaVu Sans 8\n")
            self.spawn("i3", ["i3", "-c", config])
        elif self.wm == "fluxbox":
            # No wallpaper: without a tool to set it, fluxbox says so in a window of its own.
            overlay = os.path.join(self.env["HOME"], ".fluxbox")
            os.makedirs(overlay, exist_ok=True)
            with open(os.path.join(overlay, "overlay"), "w") as f:
                f.write("background: none\n")
            self.spawn("fluxbox", ["fluxbox"])
        elif self.wm == "mutter":
            self.spawn("mutter", ["mutter", "--x11", "--replace", "--sm-disable"])
        elif self.wm in ("metacity", "marco"):
            self.spawn(self.wm, [self.wm, "--replace", "--sm-disable"])
        elif self.wm == "awesome":
            # The system's configuration: its bar at the top and its nine tags.
            self.spawn("awesome", ["awesome"])
        elif self.wm == "kwin_x11":
            # Plasma's window manager alone, without its shell.
            self.spawn("kwin_x11", ["kwin_x11", "--replace"])
        else:
            self.spawn("openbox", ["openbox", "--sm-disable"])
        if not wait_until(lambda: "window id" in self.x(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False), 15):
            raise HarnessError("%s did not come up" % self.wm)

    @staticmethod
    def _value(out):
        # "NAME(TYPE) = v, v" for most types, "NAME(WINDOW): window id # 0x.." for
        # windows, "NAME:  not found." when unset.
        m = re.match(r"[^(:]+\([^)]*\)\s*[=:]\s*(.*)", out.strip(), re.S)
        return m.group(1).strip() if m else ""

    def xprop(self, window, prop):
        """The value of one property of a window, or "" when it is not set."""
        return self._value(self.x(["xprop", "-id", str(window), prop], check=False))

    def atoms(self, window, prop):
        v = self.xprop(window, prop)
        return {a.strip() for a in v.split(",") if a.strip()}

    def root_prop(self, prop):
        return self._value(self.x(["xprop", "-root", prop], check=False))

    def workarea(self):
        return tuple(int(n) for n in self.root_prop("_NET_WORKAREA").split(",")[:4])

    def panel(self, monitor, edge, thickness):
        """A panel along the top or bottom edge of a monitor (x, y, w, h) that
        keeps windows off it; returns once the window manager has taken it
        out of the work area."""
        x, y, w, h = monitor
        py = y if edge == "top" else y + h - thickness
        before = self.root_prop("_NET_WORKAREA")
        self.spawn("panel", [sys.executable, os.path.join(os.path.dirname(__file__), "panel.py"),
                             str(x), str(py), str(w), str(thickness), edge, str(self.height)])
        if not wait_until(lambda: self.root_prop("_NET_WORKAREA") != before, 15):
            raise HarnessError("%s did not take the panel out of its work area (%s)"
                               % (self.wm, before))

    def active_window(self):
        m = re.search(r"0x[0-9a-f]+", self.x(["xprop", "-root", "_NET_ACTIVE_WINDOW"],
                                             check=False))
        return int(m.group(0), 16) if m else None

    def focus_window(self):
        out = self.x(["xdotool", "getwindowfocus"], check=False).strip()
        return int(out) if out.isdigit() else None

    def stacking(self):
        """Managed windows, bottom to top."""
        v = self.root_prop("_NET_CLIENT_LIST_STACKING")
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", v)]

    def geometry(self, window):
        out = self.x(["xwininfo", "-id", str(window)])
        g = {}
        for key, pat in (("x", r"Absolute upper-left X:\s+(-?\d+)"),
                         ("y", r"Absolute upper-left Y:\s+(-?\d+)"),
                         ("w", r"Width:\s+(\d+)"), ("h", r"Height:\s+(\d+)")):
            g[key] = int(re.search(pat, out).group(1))
        return g["x"], g["y"], g["w"], g["h"]

    def other_window(self, text="another application"):
        """A second application's window (xmessage) that can hold the focus."""
        proc = self.spawn("xmessage", ["xmessage", "-geometry", "+40+40", "-name", "other",
                                       "-title", "Other", text])
        window = self._shown_named("Other")
        if not window:
            raise HarnessError("xmessage did not show its window")
        return proc, window

    def _shown_named(self, title, timeout=15):
        """The first visible window with this title, once there is one. xdotool's
        search gives up when a window it looks at goes away meanwhile (a shell
        making and dropping its own at its start): it is asked again."""
        end = time.monotonic() + timeout

        def found():
            out = self.x(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                          "^%s$" % re.escape(title)],
                         timeout=max(1, end - time.monotonic()), check=False)
            return [int(w) for w in out.split()]
        ids = wait_until(found, timeout, 0.1)
        return ids[0] if ids else None

    def typing_window(self, title="Other"):
        """A second application's window that takes typing (xev): (proc, window, typed),
        where typed() lists the keys it has received, as keysym names."""
        log = os.path.join(self.root, "logs", "typing-%d.out" % len(self.procs))
        proc = self.spawn("xev", ["xev", "-name", title, "-geometry", "400x200+40+40",
                                  "-event", "keyboard"], stdout=open(log, "wb"))
        window = self._shown_named(title)
        if not window:
            raise HarnessError("xev did not show its window")

        def typed():
            with open(log, errors="replace") as f:
                text = f.read()
            return re.findall(r"KeyPress event.*?keysym 0x[0-9a-f]+, (\w+)\)", text, re.S)

        return proc, window, typed

    def bells(self):
        """Listens for the X bell; returns a function that counts the rings heard since."""
        log = os.path.join(self.root, "logs", "bell-%d.out" % len(self.procs))
        self.spawn("bell", [sys.executable, os.path.join(os.path.dirname(__file__), "bell.py")],
                   stdout=open(log, "wb"))

        def heard():
            with open(log) as f:
                return f.read().split()

        if not wait_until(lambda: heard(), 10) or heard()[0] != "ready":
            raise HarnessError("the bell listener did not start: %s" % heard())
        return lambda: heard().count("bell")

    def autorepeat(self):
        """The X server's key auto-repeat: (on, delay in ms, repeats a second)."""
        out = self.x(["xset", "q"])
        on = re.search(r"auto repeat:\s+(on|off)", out)
        timing = re.search(r"auto repeat delay:\s+(\d+)\s+repeat rate:\s+(\d+)", out)
        if not on or not timing:
            raise HarnessError("xset q told no auto-repeat settings: %s" % out[:300])
        return on.group(1) == "on", int(timing.group(1)), int(timing.group(2))

    def set_layout(self, layout):
        self.x(["setxkbmap", "-display", self.display, layout])

    # -- D-Bus and AT-SPI -------------------------------------------------

    SESSION_CONF = "/usr/share/dbus-1/session.conf"
    SERVICE_DIRS = ("/usr/local/share/dbus-1/services", "/usr/share/dbus-1/services")

    def _bus_config(self):
        """The session bus's options: the system's configuration, with every service it
        starts on demand but a notification service. A notification daemon installed on
        the machine would otherwise come up at the first alarm of any test; a test that
        wants one starts it (xsession never does)."""
        try:
            with open(self.SESSION_CONF) as f:
                conf = f.read()
        except OSError:
            return ["--session"]
        services = self._dir("dbus-services")
        for d in self.SERVICE_DIRS:
            for name in sorted(os.listdir(d)) if os.path.isdir(d) else ():
                path = os.path.join(d, name)
                try:
                    with open(path, errors="replace") as f:
                        text = f.read()
                except OSError:
                    continue
                if re.search(r"^Name=org\.freedesktop\.Notifications\s*$", text, re.M):
                    continue
                if not os.path.exists(os.path.join(services, name)):
                    os.symlink(path, os.path.join(services, name))
        conf, n = re.subn(r"<standard_session_servicedirs\s*/>",
                          "<servicedir>%s</servicedir>" % services, conf)
        if n != 1:
            return ["--session"]
        # Relative to the file's own folder, which the copy is not in.
        conf = conf.replace("<includedir>session.d</includedir>", "<includedir>%s</includedir>"
                            % os.path.join(os.path.dirname(self.SESSION_CONF), "session.d"))
        path = os.path.join(self.root, "session.conf")
        with open(path, "w") as f:
            f.write(conf)
        return ["--config-file=" + path]

    def _start_dbus(self):
        rfd, wfd = os.pipe()
        bus = os.path.join(self.env["XDG_RUNTIME_DIR"], "bus")
        try:
            self.spawn("dbus-daemon", ["dbus-daemon", *self._bus_config(), "--nofork",
                                       "--nopidfile", "--address=unix:path=" + bus,
                                       "--print-address=%d" % wfd], pass_fds=(wfd,))
        finally:
            os.close(wfd)
        ready, _, _ = select.select([rfd], [], [], 15)
        addr = os.read(rfd, 4096).decode().strip() if ready else ""
        os.close(rfd)
        if not addr:
            raise HarnessError("dbus-daemon did not print its address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = addr

    def restart_bus(self):
        """Takes the session bus away, as a crash would, and starts another at the
        same place. The programs on it see it go; the new one has another guid,
        which the desktop's environment takes over for the tools started later."""
        self.kill("dbus-daemon")
        self._start_dbus()

    def kill(self, name, sig=signal.SIGKILL):
        """Ends the processes of the desktop started under a name (its X server,
        its window manager...), as a crash would."""
        for n, proc in self.procs:
            if n == name and proc.poll() is None:
                os.killpg(proc.pid, sig)
                proc.wait(5)

    def _start_atspi(self):
        # Started up front, as on a real desktop: a program that looks at the
        # accessibility status finds the bus there and does not activate it
        # in the middle of a measurement.
        self.spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher",
                                           "--launch-immediately"])
        ok = wait_until(lambda: self._dbus_ok(), 15, 0.1)
        if not ok:
            raise HarnessError("the accessibility bus did not come up")

    def _dbus_ok(self):
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                            "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                           env=self.env, capture_output=True, timeout=10)
        return r.returncode == 0 and b"unix:" in r.stdout

    # -- sound ------------------------------------------------------------

    @property
    def pulse_socket(self):
        return self.env["PULSE_SERVER"][len("unix:"):]

    def start_sound(self, timeout=15):
        """PulseAudio with the null sink "rec" as default, and a silent stream into it."""
        self.pulse = self.spawn("pulseaudio", [
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--system=no", "--disallow-exit", "--log-target=stderr",
            "--load=module-native-protocol-unix socket=%s auth-anonymous=1" % self.pulse_socket,
            "--load=module-null-sink sink_name=rec rate=%d channels=1" % RATE])
        if not wait_until(lambda: subprocess.run(["pactl", "info"], env=self.env,
                                                 capture_output=True).returncode == 0,
                          timeout, 0.1):
            raise HarnessError("PulseAudio did not come up")
        checked_run(["pactl", "set-default-sink", "rec"], 20, env=self.env)
        # The monitor only delivers while something plays into the sink, and
        # a sink kept running makes a recording's sample index a clock.
        self.keepalive = self.spawn("pacat", [
            "pacat", "--playback", "--raw", "--format=s16le", "--rate=%d" % RATE,
            "--channels=1", "--latency-msec=%d" % self.keepalive_ms, "-d", "rec", "/dev/zero"])

    def stop_sound(self, sig=signal.SIGKILL):
        """Takes the sound server away (killed, as a crash would)."""
        for proc in (self.keepalive, self.pulse):
            if proc and proc.poll() is None:
                try:
                    os.killpg(proc.pid, sig)
                except ProcessLookupError:
                    pass
                proc.wait(5)
        self.keepalive = self.pulse = None
        if os.path.exists(self.pulse_socket):
            os.unlink(self.pulse_socket)


def _hold_open(argv):
    parser = argparse.ArgumentParser(description="Holds a private desktop open.")
    parser.add_argument("--exports", required=True,
                        help="file to write the desktop's environment to, as shell exports")
    parser.add_argument("--screen", default="1280x800", help="WIDTHxHEIGHT")
    parser.add_argument("--keepalive-ms", type=int, default=5)
    parser.add_argument("--no-sound", action="store_true")
    args = parser.parse_args(argv)
    width, height = (int(n) for n in args.screen.split("x"))

    def leave(signum, frame):
        raise SystemExit(128 + signum)

    signal.signal(signal.SIGTERM, leave)
    signal.signal(signal.SIGINT, leave)
    parent = os.getppid()
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    if os.getppid() != parent:
        return 1
    with PrivateDesktop(sound=not args.no_sound, width=width, height=height,
                        keepalive_ms=args.keepalive_ms) as desk:
        # The caller keeps its own PATH; everything else it takes from here.
        lines = ["export %s=%s\n" % (k, shlex.quote(v))
                 for k, v in sorted(desk.env.items()) if k != "PATH"]
        partial = args.exports + ".partial"
        with open(partial, "w") as f:
            f.writelines(lines)
        os.replace(partial, args.exports)
        print("desktop %s up, in %s" % (desk.display, desk.root), flush=True)
        while True:
            signal.pause()


if __name__ == "__main__":
    sys.exit(_hold_open(sys.argv[1:]))
