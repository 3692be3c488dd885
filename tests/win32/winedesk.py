# SPDX-License-Identifier: MIT
"""The Windows build of the timer under Wine, on the private X desktop of the
desktop tests (tests/desktop): Xvfb, openbox and PulseAudio with its null
sink, but no accessibility bus. The window is read by corvana-probe.exe, a
second Windows program in the same Wine prefix that asks the controls for
their text and state (WM_GETTEXT, BM_GETCHECK) as accessibility tools do.

    with WineDesktop() as desk:
        app = desk.launch()
        app.type("1", "3", "0", "Return")
        app.wait_for(lambda v: v.time == "00:01:29", "the countdown's first tick")

Every desktop gets its own copy of a template prefix, made once by
`wineboot --init` (about 10 s) and kept beside the build, so its wineserver
and its windows meet no other test's. A template made under another Wine
installation (another version, or 32-bit Wine installed or removed since) is
made again.

Programs are started with the 64-bit loader itself, not Debian's `wine`:
where 32-bit Wine is installed beside it, `wine` runs the 32-bit loader,
which starts a 64-bit program in another process (through start.exe), and
the test would hold a process that is not the program's.
"""

import fcntl
import filecmp
import glob
import os
import shutil
import subprocess
import tempfile
import time

from harness import desktop
from harness.desktop import TITLE, WARNING_TITLE, HarnessError

# Debian's 64-bit loader; CORVANA_WINE names the one the build found.
WINE64 = "/usr/lib/wine/wine64"


def loader():
    """The Wine loader that starts a 64-bit program in its own process."""
    found = os.environ.get("CORVANA_WINE") or shutil.which("wine64")
    if found:
        return found
    return WINE64 if os.access(WINE64, os.X_OK) else "wine"


WINE_ENV = {
    "WINEARCH": "win64",
    "WINEDEBUG": "-all",
    # No .NET or Gecko installers: the timer needs neither, and there is no network.
    "WINEDLLOVERRIDES": "mscoree=;mshtml=",
}
if os.path.basename(loader()) == "wine64":
    # The loader Wine starts its own processes with, as Debian's `wine` sets
    # it for 64-bit Wine alone (a 32-bit one is found beside it by its name).
    WINE_ENV["WINELOADER"] = loader()


def exe(name):
    path = os.environ.get(name)
    if not path or not os.path.isfile(path):
        raise RuntimeError("%s must name the cross-built program, got %r" % (name, path))
    return path


def wine_version():
    return subprocess.run([loader(), "--version"], capture_output=True, text=True,
                          env=dict(os.environ, **WINE_ENV)).stdout.strip()


def installation():
    """What a prefix was made under: Wine's version and the loaders there are.

    A prefix made while only the 64-bit loader was installed does not start
    programs under the 32-bit one, so one made before wine32 came (or went)
    is not reused."""
    lines = [wine_version(), "started with " + loader()]
    wine = shutil.which("wine")
    for path in sorted({os.path.realpath(p) for p in (
            loader(), wine, os.path.join(os.path.dirname(WINE64), "wine"), WINE64) if p}):
        try:
            st = os.stat(path)
        except OSError:
            continue
        lines.append("%s %d %d" % (path, st.st_size, st.st_mtime_ns))
    return "\n".join(lines) + "\n"


def template_dir():
    return os.environ.get("CORVANA_WINE_TEMPLATE") or os.path.join(
        tempfile.gettempdir(), "corvana-wine-template-%d" % os.getuid())


def ensure_template(path=None):
    """Makes the template prefix unless a finished one for this Wine is there; returns it."""
    path = path or template_dir()
    stamp = os.path.join(path, ".corvana-ready")
    # A template made before the user folders were kept inside it, or with
    # copies of Wine's own files, is made again.
    ready = installation() + "\nuser folders inside the prefix\nWine's files linked"
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path + ".lock", "w") as lock:
        # Tests started side by side wait for the one that makes it.
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            with open(stamp) as f:
                if f.read() == ready:
                    return path
        except OSError:
            pass
        shutil.rmtree(path, ignore_errors=True)
        work = path + ".new"
        shutil.rmtree(work, ignore_errors=True)
        # Wine links the user's Desktop, Documents and the like into the home
        # it is given when that home exists: with the caller's, every copy of
        # the prefix would reach into it. A home that does not exist yet
        # leaves them folders of the prefix.
        home = path + ".home"
        shutil.rmtree(home, ignore_errors=True)
        # The server's socket folder goes into TMPDIR: one of its own, removed
        # with the home.
        tmp = path + ".tmp"
        shutil.rmtree(tmp, ignore_errors=True)
        os.makedirs(tmp, mode=0o700)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "TMPDIR": tmp,
               "WINEPREFIX": work, **WINE_ENV}
        # Wine's first start, which now and then fails on a busy machine, is
        # tried again in a fresh folder; its output is kept for the last try's
        # failure.
        log = path + ".log"
        for attempt in range(WineDesktop.WINE_TRIES):
            shutil.rmtree(work, ignore_errors=True)
            with open(log, "wb") as out:
                made = subprocess.run([loader(), "wineboot", "--init"], env=env,
                                      stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                      timeout=300).returncode
            # The registry reaches the disk when the prefix's server ends.
            subprocess.run(["wineserver", "-w"], env=env, check=True, timeout=120)
            if made == 0:
                break
        else:
            with open(log, errors="replace") as f:
                raise HarnessError("wineboot --init failed %d times, last exit %d: %s"
                                   % (WineDesktop.WINE_TRIES, made, f.read()[-3000:]))
        os.unlink(log)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(tmp, ignore_errors=True)
        # Debian's server notes the name of its socket folder in the prefix;
        # without the note, each copy's server picks a name of its own.
        try:
            os.unlink(os.path.join(work, "wineserver"))
        except FileNotFoundError:
            pass
        link_builtins(work)
        # A prefix whose Wine changed is made again (above), never updated in
        # place: an update would write its new DLLs through the links into
        # Wine's own folder.
        with open(os.path.join(work, ".update-timestamp"), "w") as f:
            f.write("disable\n")
        outside = links_out_of(work)
        if outside:
            raise HarnessError("the new prefix links out of itself: %s" % outside)
        with open(os.path.join(work, ".corvana-ready"), "w") as f:
            f.write(ready)
        os.rename(work, path)
    return path


def link_builtins(prefix):
    """Replaces the prefix's copies of Wine's own DLLs and programs by links to them.

    wineboot copies some 650 MB of them into the prefix; Wine loads them from
    its own folder either way, and a link reads the same for a program that
    opens one."""
    installed = {}
    for folder in sorted(glob.glob("/usr/lib/*/wine/x86_64-windows")) + sorted(
            glob.glob("/usr/lib/*/wine/i386-windows")):
        for name in os.listdir(folder):
            installed.setdefault(name.lower(), []).append(os.path.join(folder, name))
    for parent, _, files in os.walk(os.path.join(prefix, "drive_c", "windows")):
        for name in files:
            path = os.path.join(parent, name)
            if os.path.islink(path):
                continue
            for source in installed.get(name.lower(), ()):
                if filecmp.cmp(path, source, shallow=False):
                    os.unlink(path)
                    os.symlink(source, path)
                    break


def links_out_of(prefix):
    """The links under the prefix's user folders that lead outside it."""
    top = os.path.realpath(prefix)
    found = []
    for parent, dirs, files in os.walk(os.path.join(prefix, "drive_c", "users")):
        for name in dirs + files:
            link = os.path.join(parent, name)
            if os.path.islink(link) and not os.path.realpath(link).startswith(top + os.sep):
                found.append("%s -> %s" % (link, os.readlink(link)))
    return found


# --------------------------------------------------------------------------
# What the probe reads.


class WinView:
    """One reading of the timer's windows, with the names the desktop tests use."""

    def __init__(self, data):
        self.data = data
        self.found = bool(data.get("found"))
        self.latency = 0.0

    def control(self, name):
        for c in self.data.get("controls", []):
            if c["name"] == name:
                return c
        return None

    def text(self, name):
        c = self.control(name)
        return None if c is None else c["text"]

    def labels(self):
        return [self.text(n) for n in ("LabHH", "Label1", "LabMM", "Label2", "LabSS")]

    @property
    def time(self):
        return "".join(t or "?" for t in self.labels())

    @property
    def fields(self):
        return [self.text(n) for n in ("LabHH", "LabMM", "LabSS")]

    def buttons(self):
        return [self.text("BtnStart"), self.text("BtnClear")]

    @property
    def caption(self):
        return self.text("BtnStart")

    def checked(self, name):
        c = self.control(name)
        return None if c is None else c.get("checked")

    @property
    def top(self):
        return self.checked("CBTop")

    @property
    def mute(self):
        return self.checked("CBMute")

    @property
    def focus(self):
        """"TOP" or "Mute" for the boxes, as the desktop tests name them; the rest as read."""
        f = self.data.get("focus")
        return {"CBTop": "TOP", "CBMute": "Mute"}.get(f, f or None)

    @property
    def enabled(self):
        return self.data.get("enabled")

    def windows(self):
        return self.data.get("windows", [])

    def others(self):
        """Top-level windows of the timer's process besides the main window."""
        return [w for w in self.windows() if w["class"] != "TMainForm"]

    @property
    def warning(self):
        for w in self.others():
            if w["title"] == WARNING_TITLE:
                return w
        return None

    def warning_texts(self):
        w = self.warning
        return [c["text"] for c in w["children"]] if w else []

    def summary(self):
        if not self.found:
            return "<no window of class TMainForm titled %r>" % TITLE
        parts = ["time=%s" % self.time, "caption=%s" % self.caption, "TOP=%s" % self.top,
                 "Mute=%s" % self.mute, "focus=%s" % self.focus]
        for w in self.others():
            parts.append("window %r %s %r" % (w["title"], w["class"],
                                              [c["text"] for c in w["children"]]))
        return " ".join(parts)


class Probe(desktop.LineProbe):
    """corvana-probe.exe in the desktop's prefix."""

    name = "corvana-probe.exe"

    def start(self):
        self.proc = self.desk.spawn("corvana-probe", [loader(), exe("CORVANA_PROBE_EXE")],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def stop(self):
        if self.proc:
            try:
                self.proc.stdin.write(b"quit\n")
                self.proc.stdin.flush()
                self.proc.wait(2)
            except (OSError, subprocess.TimeoutExpired):
                pass
        self.drop()

    def call(self, timeout=10.0):
        return self.ask(b"state\n", "a reading of the window", timeout)


# --------------------------------------------------------------------------
# The program under Wine.


class WineApp(desktop.App):
    """The timer's process: the desktop harness's App, read through the probe."""

    READ_THROUGH = "through corvana-probe.exe"

    @staticmethod
    def widgets_shown(v):
        return v.found and v.caption is not None


    def view(self, timeout=10.0):
        t0 = time.monotonic()
        v = WinView(self.desk.probe.call(timeout))
        v.latency = time.monotonic() - t0
        return v


class WineDesktop(desktop.PrivateDesktop):
    """A private X desktop with sound, and a private Wine prefix on it."""

    def __init__(self, sound=True, width=1280, height=800, wm="openbox"):
        super().__init__(sound=sound, width=width, height=height, wm=wm)
        self.probe = Probe(self)
        self.prefix_seconds = None
        self._apps = 0

    def _start(self):
        # No session bus, but an address for one: without it, the first
        # library to ask for the bus starts one through dbus-launch, which
        # outlives the desktop and leaves its socket in /tmp.
        self.env = dict(self._session_env(), WINEPREFIX=os.path.join(self.root, "prefix"),
                        DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.root, "no-bus"),
                        **WINE_ENV)
        t0 = time.monotonic()
        self._copy_prefix(ensure_template(), self.env["WINEPREFIX"])
        self.prefix_seconds = time.monotonic() - t0
        self._start_x()
        self._start_wm()
        # The keypad's digits only give their virtual keys with NumLock on, and
        # xdotool leaves the lock as it finds it.
        self.x(["numlockx", "on"])
        if self.sound:
            self.start_sound()
        # The prefix's own server, kept until the desktop closes, so the
        # program and the probe start warm; it returns once it listens. Wine's
        # services start with the first program and keep its standard handles,
        # so that program is a throwaway one whose handles nobody waits on (a
        # test runner waits for every holder of its output pipe).
        with open(os.path.join(self.root, "logs", "wine-start.log"), "wb") as log:
            subprocess.run(["wineserver", "--persistent"], env=self.env, check=True,
                           timeout=30, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.wine("cmd", "/c", "exit")

    # A Wine command of the harness's own (not the program under test) that
    # failed is run again this many times: on a busy machine Wine's first
    # programs in a fresh prefix now and then exit 1 (`cmd /c exit` as the
    # first program, `reg export` as a later one).
    WINE_TRIES = 3

    def wine(self, *args, timeout=60):
        """Runs a Wine command of the harness to its end, again if it fails.

        Its output and Wine's errors go to logs/wine-commands.log, never to a
        pipe: Wine's services, started by the first program, keep its standard
        handles, and a pipe would never reach its end. A command that fails
        every time raises, with what it printed."""
        path = os.path.join(self.root, "logs", "wine-commands.log")
        env = dict(self.env, WINEDEBUG="-all,err+all")
        codes = []
        for attempt in range(self.WINE_TRIES):
            with open(path, "ab") as log:
                log.write(("$ wine %s (try %d)\n" % (" ".join(args), attempt + 1)).encode())
                log.flush()
                rc = subprocess.run([loader(), *args], env=env, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log, timeout=timeout).returncode
                log.write(("exit %d\n" % rc).encode())
            if rc == 0:
                return
            codes.append(rc)
        with open(path, errors="replace") as f:
            told = f.read()[-3000:]
        raise HarnessError("wine %s failed %d times (exit %s); the end of %s:\n%s"
                           % (" ".join(args), len(codes), codes, path, told))

    @staticmethod
    def _copy_prefix(template, prefix):
        # Hard links: some 700 MB of Windows DLLs that nothing writes, copied
        # and removed in no time. The registry is the prefix's own state and
        # gets real copies (the server replaces the files when it saves them,
        # but it is not worth depending on).
        linked = subprocess.run(["cp", "-al", template, prefix], stderr=subprocess.DEVNULL)
        if linked.returncode != 0:
            # Another file system (a temporary folder of its own): copies, then.
            shutil.rmtree(prefix, ignore_errors=True)
            subprocess.run(["cp", "-a", template, prefix], check=True)
        for name in os.listdir(prefix):
            if name.endswith(".reg"):
                path = os.path.join(prefix, name)
                os.unlink(path)
                shutil.copy2(os.path.join(template, name), path)

    def close(self):
        if self.env and self.root:
            subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=20)
        self.probe.proc = None  # stopped with the rest
        super().close()

    def record(self):
        return desktop.Recording(self)

    def shot(self, x, y, w, h):
        return desktop.grab(self.env, x, y, w, h)

    def set_dpi(self, dpi):
        """The screen's DPI for programs started from now on."""
        self.wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                  "REG_DWORD", "/d", str(dpi), "/f")

    def launch(self, extra_env=None, args=(), ready=True):
        """Starts corvana-timer.exe under Wine; waits for its window unless told not to."""
        self._apps += 1
        marker = "%s/app-%d" % (self.root, self._apps)
        env = dict(self.env, CORVANA_APP_RUN=marker, **(extra_env or {}))
        err = os.path.join(self.root, "logs", "corvana-timer-%d.err" % self._apps)
        proc = self.spawn("corvana-timer", [loader(), exe("CORVANA_TIMER_EXE"), *args], env=env,
                          stderr=open(err, "wb"))
        app = WineApp(self, proc, err, marker)
        return app.ready() if ready else app


if __name__ == "__main__":
    # `winedesk.py`: makes the template prefix ahead of the tests.
    print(ensure_template())
