# SPDX-License-Identifier: MIT
"""A private Wayland compositor, with or without XWayland, and the processes on it.

Compositor runs one of Debian's compositors headless in a private temporary
directory: sway (WLR_BACKENDS=headless), weston (its headless backend) or
mutter (--headless with a virtual monitor, under a D-Bus session of its own;
its XWayland, always there, lets in only clients with the cookie it writes,
`xauthority`).
sway refuses to run as root, so as root it runs as the unprivileged user
"nobody" in a runtime folder of that user's; everything else (the program,
the tools that read the compositor) runs as the caller and reaches the
compositor's sockets by their full paths. Every process carries the same
marker as on the X desktops (CORVANA_DESKTOP_OWNER), so a killed run's
leftovers are swept the same way; leaving the context stops them all.
"""

import json
import os
import pwd
import re
import shutil
import subprocess
import tempfile

from .xsession import HarnessError, Session, _die_with_parent, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))


def unavailable(kind):
    """Why a compositor cannot run here, or None."""
    tool = {"sway": "sway", "weston": "weston", "mutter": "mutter"}[kind]
    if not shutil.which(tool):
        return "%s is not installed: run scripts/deps.sh wayland" % tool
    if kind == "sway" and os.getuid() == 0 and not shutil.which("setpriv"):
        return "sway refuses to run as root, and setpriv is missing to run it as nobody"
    return None



class Compositor(Session):
    prefix = "corvana-wayland-"

    # kind: "sway", "weston" or "mutter"; xwayland: start XWayland beside it; scale: the
    # output's scale (sway).
    # accessibility: a D-Bus session with the accessibility bus for the clients.
    def __init__(self, kind, xwayland=False, width=1280, height=800, scale=None,
                 accessibility=False):
        self.accessibility = accessibility
        self.kind = kind
        self.xwayland = xwayland
        self.width, self.height = width, height
        self.scale = scale
        self.procs = []
        self.root = None
        self.env = None  # for clients: the program and the tools
        self.socket = None  # the Wayland display's full path
        self.display = None  # XWayland's, when there is one
        self.swaysock = None
        self.xauthority = None  # mutter's cookie file

    def _check(self):
        why = unavailable(self.kind)
        if why:
            raise HarnessError(why)

    def _dir(self, name, owner=None):
        path = os.path.join(self.root, name)
        os.makedirs(path, mode=0o700, exist_ok=True)
        if owner is not None:
            os.chown(path, owner.pw_uid, owner.pw_gid)
        return path

    def _base_env(self, runtime, home):
        return {
            "PATH": "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
            "LANG": "C.UTF-8",
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "CORVANA_DESKTOP_RUN": self.root,
            "CORVANA_DESKTOP_OWNER": str(os.getpid()),
        }

    def _start(self):
        os.chmod(self.root, 0o755)  # the compositor's own user finds its folder inside
        self._dir("logs")
        # Run as nobody where the caller is root (sway insists), as the caller otherwise.
        owner = pwd.getpwnam("nobody") if os.getuid() == 0 and self.kind == "sway" else None
        runtime = self._dir("compositor-runtime", owner)
        home = self._dir("compositor-home", owner)
        compositor_env = self._base_env(runtime, home)
        self.env = self._base_env(self._dir("runtime"), self._dir("home"))
        if self.kind == "sway":
            self._start_sway(compositor_env, owner)
        elif self.kind == "mutter":
            self._start_mutter(compositor_env)
        else:
            self._start_weston(compositor_env)
        self.env["WAYLAND_DISPLAY"] = self.socket
        if self.display:
            self.env["DISPLAY"] = self.display
        if self.accessibility:
            self._start_accessibility()

    def _start_accessibility(self):
        bus = os.path.join(self.env["XDG_RUNTIME_DIR"], "bus")
        self.spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                   "--address=unix:path=" + bus])
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher",
                                           "--launch-immediately"])
        if not wait_until(lambda: os.path.exists(bus) and subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=self.env,
                capture_output=True, timeout=10).returncode == 0, 15, 0.1):
            raise HarnessError("the accessibility bus did not come up")

    def accessible_description(self, pid, role, name):
        """The description of a program's widget, read through AT-SPI, or None."""
        script = (
            "import sys, gi\n"
            "gi.require_version('Atspi', '2.0')\n"
            "from gi.repository import Atspi\n"
            "def walk(a):\n"
            "    if a.get_role_name() == sys.argv[2] and a.get_name() == sys.argv[3]:\n"
            "        print(a.get_description()); sys.exit(0)\n"
            "    for i in range(a.get_child_count()):\n"
            "        walk(a.get_child_at_index(i))\n"
            "d = Atspi.get_desktop(0)\n"
            "for i in range(d.get_child_count()):\n"
            "    app = d.get_child_at_index(i)\n"
            "    if app and app.get_process_id() == int(sys.argv[1]): walk(app)\n"
            "sys.exit(3)\n")
        r = subprocess.run(["/usr/bin/python3", "-c", script, str(pid), role, name],
                           env=self.env, capture_output=True, text=True, timeout=30)
        return r.stdout.rstrip("\n") if r.returncode == 0 else None

    def _wait_socket(self, runtime, proc):
        def found():
            if proc.poll() is not None:
                raise HarnessError("%s ended at start: %s" % (self.kind, self.log(self.kind)))
            names = [n for n in os.listdir(runtime) if re.fullmatch(r"wayland-\d+", n)]
            return names[0] if names else None
        name = wait_until(found, 20)
        if not name:
            raise HarnessError("%s made no Wayland socket: %s" % (self.kind, self.log(self.kind)))
        self.socket = os.path.join(runtime, name)

    def _wait_xwayland(self, pattern, env=None, text=None):
        # The compositor names XWayland's display in its log once it listens
        # (or, sway, in its clients' environment).
        m = wait_until(lambda: re.search(pattern, (text or (lambda: self.log(self.kind)))()), 20)
        if not m:
            raise HarnessError("%s started no XWayland: %s" % (self.kind, self.log(self.kind)))
        self.display = ":" + m.group(1)
        # XWayland starts on the first X client; wait until it answers one.
        env = dict(env or self.env, DISPLAY=self.display)
        if not wait_until(lambda: subprocess.run(["xdpyinfo"], env=env, capture_output=True,
                                                 timeout=20).returncode == 0, 30, 0.2):
            raise HarnessError("XWayland on %s does not answer" % self.display)

    def _start_sway(self, env, owner):
        config = os.path.join(self.root, "sway.config")
        display_file = os.path.join(env["XDG_RUNTIME_DIR"], "display")
        with open(config, "w") as f:
            f.write("xwayland %s\n" % ("enable" if self.xwayland else "disable"))
            if self.xwayland:
                # XWayland lets in the compositor's user alone; the caller's
                # clients are let in too before the display is named.
                f.write("exec xhost +si:localuser:%s >/dev/null && printenv DISPLAY > %s\n"
                        % (pwd.getpwuid(os.getuid()).pw_name, display_file))
            f.write("output HEADLESS-1 resolution %dx%d" % (self.width, self.height))
            f.write(" scale %s\n" % self.scale if self.scale else "\n")
        os.chmod(config, 0o644)
        env.update({"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                    "WLR_RENDERER": "pixman"})
        cmd = ["sway", "-d", "-c", config]
        if owner is not None:
            cmd = ["setpriv", "--reuid=%d" % owner.pw_uid, "--regid=%d" % owner.pw_gid,
                   "--clear-groups", "--"] + cmd
        proc = self.spawn("sway", cmd, env=env)
        self._wait_socket(env["XDG_RUNTIME_DIR"], proc)
        sock = wait_until(lambda: [n for n in os.listdir(env["XDG_RUNTIME_DIR"])
                                   if n.startswith("sway-ipc.")], 20)
        if not sock:
            raise HarnessError("sway made no IPC socket")
        self.swaysock = os.path.join(env["XDG_RUNTIME_DIR"], sock[0])
        self.env["SWAYSOCK"] = self.swaysock
        if self.xwayland:
            self._wait_xwayland(r"^:(\d+)", text=lambda: _read(display_file))

    def _start_weston(self, env):
        cmd = ["weston", "--backend=headless-backend.so", "--socket=wayland-1",
               "--width=%d" % self.width, "--height=%d" % self.height, "--idle-time=0"]
        if self.xwayland:
            cmd.append("--xwayland")
        proc = self.spawn("weston", cmd, env=env)
        self._wait_socket(env["XDG_RUNTIME_DIR"], proc)
        if self.xwayland:
            self._wait_xwayland(r"xserver listening on display :(\d+)")

    def _start_mutter(self, env):
        runtime = env["XDG_RUNTIME_DIR"]
        proc = self.spawn("mutter", ["dbus-run-session", "--", "mutter", "--wayland",
                                     "--headless", "--virtual-monitor",
                                     "%dx%d" % (self.width, self.height),
                                     "--wayland-display=wayland-1"], env=env)
        self._wait_socket(runtime, proc)
        cookie = wait_until(lambda: [n for n in os.listdir(runtime)
                                     if n.startswith(".mutter-Xwaylandauth.")], 20)
        if not cookie:
            raise HarnessError("mutter wrote no XAUTHORITY file: %s" % self.log("mutter"))
        self.xauthority = os.path.join(runtime, cookie[0])
        self._wait_xwayland(r"Using public X11 display :(\d+)",
                            dict(self.env, XAUTHORITY=self.xauthority))

    # -- processes --------------------------------------------------------

    def log(self, name):
        out = []
        for n, proc in self.procs:
            if n == name:
                path = os.path.join(self.root, "logs", "%s-%d.err" % (n, proc.pid))
                try:
                    with open(path, errors="replace") as f:
                        out.append(f.read())
                except OSError:
                    pass
        return "".join(out)

    def spawn(self, name, cmd, env=None, stdout=None, **kw):
        """Starts a process on the session; its stderr is logged, its stdout goes
        to `stdout` (a file it gets a copy of) or nowhere."""
        logs = os.path.join(self.root, "logs")
        err = tempfile.NamedTemporaryFile(dir=logs, delete=False)
        out = stdout or open(os.devnull, "wb")
        try:
            proc = subprocess.Popen(cmd, env=env or self.env, stdout=out, stderr=err,
                                    start_new_session=True, preexec_fn=_die_with_parent, **kw)
        except FileNotFoundError:
            raise HarnessError("%s is not installed: run scripts/deps.sh wayland" % cmd[0])
        finally:
            out.close()
            err.close()
        os.rename(err.name, os.path.join(logs, "%s-%d.err" % (name, proc.pid)))
        self.procs.append((name, proc))
        return proc

    def run(self, cmd, timeout=20, env=None):
        """Runs a client to its end; returns its stdout."""
        r = subprocess.run(cmd, env=env or self.env, capture_output=True, timeout=timeout)
        if r.returncode != 0:
            raise HarnessError("%s failed (%d): %s" % (" ".join(cmd[:3]), r.returncode,
                                                        r.stderr.decode(errors="replace")))
        return r.stdout.decode(errors="replace")

    # -- sway -------------------------------------------------------------

    def swaymsg(self, *args):
        return self.run(["swaymsg", "-s", self.swaysock, *args])

    def views(self):
        """sway's windows: dicts with app_id (or the X class), name (the title), urgent, focused, rect, floating."""
        found = []

        def walk(node, floating):
            if node.get("pid"):
                props = node.get("window_properties") or {}
                found.append({"app_id": node.get("app_id") or props.get("class"),
                              "name": node.get("name"),
                              "urgent": node.get("urgent"), "focused": node.get("focused"),
                              "rect": node.get("rect"), "shell": node.get("shell"),
                              "floating": floating, "pid": node["pid"]})
            for child in node.get("nodes", []):
                walk(child, floating)
            for child in node.get("floating_nodes", []):
                walk(child, True)
        walk(json.loads(self.swaymsg("-t", "get_tree")), False)
        return found

    def keys(self, *codes):
        """Types evdev key codes into the focused window (tests/wayland/wlkeys)."""
        helper = os.environ.get("CORVANA_WLKEYS")
        if not helper or not os.access(helper, os.X_OK):
            raise HarnessError("CORVANA_WLKEYS must name the wlkeys helper, got %r" % helper)
        self.run([helper, *[str(c) for c in codes]])


def _read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def wait_for(predicate, timeout, what):
    """wait_until, failing with a HarnessError that says what did not come."""
    value = wait_until(predicate, timeout, 0.1)
    if not value:
        raise HarnessError("no %s within %d s" % (what, timeout))
    return value

