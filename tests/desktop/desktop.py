# SPDX-License-Identifier: MIT
"""A private X desktop to drive the real corvana-timer binary from outside.

    with Desktop() as desk:
        app = desk.launch()
        app.type("1", "3", "0", "Return")
        app.wait_for(lambda v: v.time == "00:01:29", "the countdown's first tick")

Each Desktop runs its own Xvfb, openbox, D-Bus session, accessibility bus and
PulseAudio server (null sink "rec" plus a silent keep-alive stream), all in a
private temporary directory, so parallel runs never meet and the user's own
desktop is never touched. Every process it starts lives in its own process
group and carries a marker in its environment; leaving the context stops them
all, on failure too.
"""

import ctypes
import json
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass, field

import numpy as np

import audio

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"  # Debian's, the one that sees gi's Atspi
TITLE = "Corvana Timer"
WARNING_TITLE = "Warning!"
WARNING_TEXT = "The Time value should greater than 0! Please enter the time and press Start"
RATE = 48000
RED = (255, 0, 0)

# Client coordinates of the controls: (x, y, w, h).
CONTROLS = {
    "HH": (11, 3, 30, 33),
    "MM": (63, 3, 30, 33),
    "SS": (115, 3, 30, 33),
    "RUN": (152, 5, 36, 27),
    "CLR": (188, 5, 35, 27),
    "TOP": (227, 2, 97, 17),
    "Mute": (227, 20, 97, 17),
}
CLIENT_W, CLIENT_H = 280, 40


def program():
    path = os.environ.get("CORVANA_TIMER")
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError("CORVANA_TIMER must name the corvana-timer binary, got %r" % path)
    return path


class HarnessError(RuntimeError):
    pass


_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # Own session for a clean group kill, yet gone when the test process is
    # killed outright (a CTest timeout) before it can clean up.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def sweep_orphans():
    """Kills what a killed earlier run left: processes whose owning test process is gone."""
    for d in os.listdir("/proc"):
        if not d.isdigit():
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


def _wait(predicate, timeout, interval=0.05):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= end:
            return value
        time.sleep(interval)


# --------------------------------------------------------------------------
# What the widgets show, as read through AT-SPI.


@dataclass
class Node:
    role: str
    name: str
    states: list
    depth: int
    top: int
    x: int
    y: int
    w: int
    h: int

    def has(self, state):
        return state in self.states


@dataclass
class View:
    """One reading of the program's accessible tree."""

    nodes: list = field(default_factory=list)
    found: bool = False
    latency: float = 0.0

    def tops(self):
        return [n for n in self.nodes if n.depth == 0]

    def top_named(self, name):
        for n in self.tops():
            if n.name == name and n.has("showing"):
                return n
        return None

    def inside(self, top):
        return [n for n in self.nodes if n.top == top.top and n.depth > 0]

    @property
    def main(self):
        return self.top_named(TITLE)

    @property
    def warning(self):
        return self.top_named(WARNING_TITLE)

    def _main_nodes(self):
        m = self.main
        return self.inside(m) if m else []

    def labels(self):
        """Texts of the main window's labels, left to right."""
        ls = [n for n in self._main_nodes() if n.role == "label"]
        return [n.name for n in sorted(ls, key=lambda n: (n.x, n.y))]

    @property
    def time(self):
        """The display as "HH:MM:SS", or the labels joined when they are not five."""
        return "".join(self.labels())

    @property
    def fields(self):
        ls = self.labels()
        return [ls[i] for i in (0, 2, 4)] if len(ls) == 5 else ls

    def buttons(self):
        bs = [n for n in self._main_nodes() if n.role == "push button"]
        return [n.name for n in sorted(bs, key=lambda n: n.x)]

    @property
    def caption(self):
        """The run button's text ("RUN" or "STP"): the left one of the two."""
        bs = self.buttons()
        return bs[0] if bs else None

    def box(self, name):
        for n in self._main_nodes():
            if n.role == "check box" and n.name == name:
                return n
        return None

    @property
    def top(self):
        b = self.box("TOP")
        return None if b is None else b.has("checked")

    @property
    def mute(self):
        b = self.box("Mute")
        return None if b is None else b.has("checked")

    @property
    def focus(self):
        """Name of the focused widget in the program, or None."""
        for n in self.nodes:
            if n.depth > 0 and n.has("focused"):
                return n.name
        return None

    def warning_texts(self):
        w = self.warning
        return [n.name for n in self.inside(w)] if w else []

    def summary(self):
        if not self.found:
            return "<program not on the accessibility bus>"
        parts = ["time=%s" % self.time, "caption=%s" % self.caption,
                 "TOP=%s" % self.top, "Mute=%s" % self.mute, "focus=%s" % self.focus]
        if self.warning:
            parts.append("warning open %r" % self.warning_texts())
        return " ".join(parts)


class Probe:
    """The AT-SPI reader child (atspi_probe.py), answering one line at a time."""

    def __init__(self, desk):
        self.desk = desk
        self.proc = None

    def start(self):
        self.proc = self.desk.spawn(
            "atspi-probe", [PYTHON, os.path.join(HERE, "atspi_probe.py")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        )
        self.call({"op": "ping"}, timeout=20)

    def stop(self):
        if self.proc:
            self.desk.stop(self.proc)
            self.proc = None

    def call(self, req, timeout=10.0):
        if self.proc is None or self.proc.poll() is not None:
            self.start() if self.proc is None else self._restart()
        self.proc.stdin.write((json.dumps(req) + "\n").encode())
        self.proc.stdin.flush()
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            # A reader stuck on a frozen program is no use for the next question.
            self._restart()
            raise HarnessError("no AT-SPI answer within %.1f s to %r" % (timeout, req))
        line = self.proc.stdout.readline()
        if not line:
            self._restart()
            raise HarnessError("AT-SPI reader died answering %r" % (req,))
        ans = json.loads(line)
        if not ans.get("ok"):
            raise HarnessError("AT-SPI reader failed: %s" % ans.get("error"))
        return ans

    def _restart(self):
        self.stop()
        self.start()


# --------------------------------------------------------------------------
# Pixels.


class Shot:
    """An RGB screenshot of a rectangle of the screen."""

    def __init__(self, pixels, t):
        self.pixels = pixels  # numpy array h x w x 3, uint8
        self.t = t  # time.monotonic() when taken

    def at(self, x, y):
        return tuple(int(v) for v in self.pixels[y, x])

    def fraction(self, colour):
        match = np.all(self.pixels == np.array(colour, dtype=np.uint8), axis=2)
        return float(match.mean())

    def save(self, path):
        h, w, _ = self.pixels.shape
        with open(path, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (w, h))
            f.write(self.pixels.tobytes())

    def dominant(self):
        flat = self.pixels.reshape(-1, 3)
        colours, counts = np.unique(flat, axis=0, return_counts=True)
        return tuple(int(v) for v in colours[counts.argmax()])


# Background points of the client area that no glyph, indicator or focus frame covers:
# the corners, the gaps between the controls and the ends of the fields and
# of the boxes' text.
BACKGROUND_POINTS = [
    (1, 1), (278, 1), (1, 38), (278, 38),  # corners
    (5, 20), (50, 38), (100, 1), (148, 20),  # between the controls
    (12, 4), (40, 35), (64, 4), (92, 35), (116, 4), (144, 35),  # ends of the fields
    (272, 3), (277, 10), (250, 19), (278, 30), (230, 38),  # around the boxes' texts
]


# Shots that were neither red nor plain, kept for whoever reads the failure.
ARTIFACTS = os.environ.get("CORVANA_DESKTOP_ARTIFACTS",
                           os.path.join(tempfile.gettempdir(), "corvana-desktop-artifacts"))
SAVED = []


def classify(shot, plain):
    """"red", "plain" or "mixed" for a shot of the client area."""
    pts = [shot.at(x, y) for x, y in BACKGROUND_POINTS]
    if all(p == RED for p in pts) and shot.fraction(RED) > 0.6:
        return "red"
    if all(p == plain for p in pts) and shot.fraction(RED) < 0.001:
        return "plain"
    if len(SAVED) < 3:
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, "mixed-%d-%d.ppm" % (os.getpid(), len(SAVED)))
        shot.save(path)
        SAVED.append(path)
    return "mixed"


# --------------------------------------------------------------------------
# The program under test.


class App:
    def __init__(self, desk, proc, stderr_path, marker):
        self.desk = desk
        self.proc = proc
        self.pid = proc.pid
        self.stderr_path = stderr_path
        self.marker = marker
        self.window = None
        self.plain = None

    # -- life -------------------------------------------------------------

    def alive(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stderr_lines(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read().splitlines()

    def leftovers(self):
        """Pids of processes still carrying this program's marker."""
        return self.desk.marked(self.marker)

    # -- the windows ------------------------------------------------------

    def find_window(self, title, timeout=15):
        out = self.desk.x(
            ["xdotool", "search", "--sync", "--all", "--onlyvisible",
             "--pid", str(self.pid), "--name", "^%s$" % re.escape(title)],
            timeout=timeout, check=False)
        ids = [int(w) for w in out.split()]
        return ids[0] if ids else None

    def windows_named(self, title):
        out = self.desk.x(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.pid),
             "--name", "^%s$" % re.escape(title)], check=False)
        return [int(w) for w in out.split()]

    def geometry(self, window=None):
        """Client area on the screen: (x, y, w, h)."""
        return self.desk.geometry(window or self.window)

    def frame_extents(self):
        v = self.desk.xprop(self.window, "_NET_FRAME_EXTENTS")
        return tuple(int(n) for n in v.split(",")) if v else (0, 0, 0, 0)

    def frame(self):
        x, y, w, h = self.geometry()
        left, right, top, bottom = self.frame_extents()
        return x - left, y - top, w + left + right, h + top + bottom

    def net_wm_state(self):
        return self.desk.atoms(self.window, "_NET_WM_STATE")

    def above(self):
        return "_NET_WM_STATE_ABOVE" in self.net_wm_state()

    def allowed_actions(self):
        return self.desk.atoms(self.window, "_NET_WM_ALLOWED_ACTIONS")

    def normal_hints(self):
        out = self.desk.x(["xprop", "-id", str(self.window), "WM_NORMAL_HINTS"])
        hints = {}
        for key in ("minimum", "maximum"):
            m = re.search(r"%s size: (\d+) by (\d+)" % key, out)
            hints[key] = (int(m.group(1)), int(m.group(2))) if m else None
        return hints

    # -- reading the widgets ----------------------------------------------

    def view(self, timeout=10.0):
        t0 = time.monotonic()
        ans = self.desk.probe.call({"op": "tree", "pid": self.pid}, timeout=timeout)
        v = View([Node(**n) for n in ans["nodes"]], ans["found"])
        v.latency = time.monotonic() - t0
        return v

    def wait_for(self, predicate, what, timeout=10.0):
        """Polls the widgets until predicate(view) holds; fails naming what it last saw."""
        end = time.monotonic() + timeout
        last = None
        while True:
            last = self.view()
            if last.found and predicate(last):
                return last
            if time.monotonic() >= end:
                raise AssertionError("waited %.1f s for %s; last saw: %s"
                                     % (timeout, what, last.summary()))
            time.sleep(0.03)

    def ready(self, timeout=20):
        """Waits for the window and its widgets, and notes the plain colour."""
        self.window = self.find_window(TITLE, timeout)
        if not self.window:
            raise HarnessError("no visible window titled %r from pid %d; stderr: %s"
                               % (TITLE, self.pid, self.stderr_lines()[-5:]))
        self.wait_for(lambda v: v.main is not None and len(v.labels()) == 5
                      and v.caption is not None and v.top is not None,
                      "the window's widgets on the accessibility bus", timeout)
        # Let the window manager settle the frame and the centring.
        last = None
        for _ in range(40):
            g = (self.geometry(), self.frame_extents())
            if g == last:
                break
            last = g
            time.sleep(0.05)
        self.plain = self.shot().dominant()
        return self

    # -- input ------------------------------------------------------------

    def activate(self, window=None):
        w = window or self.window
        self.desk.x(["xdotool", "windowactivate", "--sync", str(w)], check=False)
        if not _wait(lambda: self.desk.active_window() == w, 5):
            raise HarnessError("window %#x did not become active (active: %#x)"
                               % (w, self.desk.active_window() or 0))

    def keys(self, *keys, delay=40):
        """Types keys (xdotool key names) into whatever holds the focus."""
        self.desk.x(["xdotool", "key", "--delay", str(delay), *keys])

    def hold(self, key, seconds):
        """Holds a key down (xdotool key name) for a while, as a user would."""
        self.desk.x(["xdotool", "keydown", key])
        try:
            time.sleep(seconds)
        finally:
            self.desk.x(["xdotool", "keyup", key])

    def type(self, *keys, delay=40):
        """Activates the main window, then types."""
        self.activate()
        self.keys(*keys, delay=delay)

    def click(self, control):
        x, y, w, h = CONTROLS[control]
        # The boxes reach past the window's right edge: aim at their left part.
        cx, cy = x + min(w, 40) // 2, y + h // 2
        self.desk.x(["xdotool", "mousemove", "--window", str(self.window), str(cx), str(cy),
                     "click", "1",
                     # Off the window, so no control is left drawn as hovered.
                     "mousemove", str(self.desk.width - 1), str(self.desk.height - 1)])

    def close(self):
        """Asks the window manager to close the main window."""
        self.desk.x(["wmctrl", "-i", "-c", "%#x" % self.window])

    # -- pixels -----------------------------------------------------------

    def shot(self):
        x, y, _, _ = self.geometry()
        return self.desk.shot(x, y, CLIENT_W, CLIENT_H)

    def colour(self):
        return classify(self.shot(), self.plain)

    def coverage(self, shot, view, colour):
        """Share of each widget's pixels in the colour: {"check box TOP": 0.61, ...}.

        A focused box is left out: its focus frame is drawn over the background."""
        gx, gy, _, _ = self.geometry()
        out = {}
        for n in view.inside(view.main) if view.main else []:
            if n.has("focused") or n.w <= 0:
                continue
            x0, y0 = max(0, n.x - gx), max(0, n.y - gy)
            region = shot.pixels[y0:n.y - gy + n.h, x0:min(CLIENT_W, n.x - gx + n.w)]
            match = np.all(region == np.array(colour, dtype=np.uint8), axis=2)
            out["%s %s at %d,%d" % (n.role, n.name, x0, y0)] = round(float(match.mean()), 2)
        return out

    def watch_colours(self, seconds, interval=0.1):
        """Screenshots over a while: [(t, "red" | "plain" | "mixed")]."""
        x, y, _, _ = self.geometry()
        out = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            s = self.desk.shot(x, y, CLIENT_W, CLIENT_H)
            out.append((s.t, classify(s, self.plain)))
            time.sleep(interval)
        return out


def runs(samples):
    """Collapses [(t, colour)] into [(colour, first_t, last_t)]."""
    out = []
    for t, c in samples:
        if out and out[-1][0] == c:
            out[-1][2] = t
        else:
            out.append([c, t, t])
    return [tuple(r) for r in out]


def describe_runs(samples):
    if not samples:
        return "no screenshots"
    t0 = samples[0][0]
    story = ", ".join("%s %.2f-%.2f s" % (c, a - t0, b - t0) for c, a, b in runs(samples))
    if any(c == "mixed" for _, c in samples) and SAVED:
        story += " (mixed shots: %s)" % " ".join(SAVED)
    return story


# --------------------------------------------------------------------------
# Recording the sink.


class Recording:
    """parec on the null sink's monitor, started well before the sound.

    The first WARMUP seconds it delivers are dropped: when streams are already
    playing as it connects, they can hold sound piled up from before it started
    (seen as two or three tones back to back), which no program played so."""

    WARMUP = 0.5

    def __init__(self, desk):
        self.desk = desk
        self.path = os.path.join(desk.root, "rec-%d.raw" % len(desk.procs))
        self.proc = None
        self.samples = None

    def start(self, timeout=10):
        self.out = open(self.path, "wb")
        self.proc = self.desk.spawn(
            "parec", ["parec", "-d", "rec.monitor", "--raw", "--format=s16le",
                      "--rate=%d" % RATE, "--channels=1", "--latency-msec=20"],
            stdout=self.out)
        # Returns once the warm-up is over: what follows is kept.
        if not _wait(lambda: os.path.getsize(self.path) > self.WARMUP * RATE * 2, timeout):
            raise HarnessError("the sink's monitor delivered nothing within %d s" % timeout)
        return self

    def stop(self, tail=0.5):
        # parec drops its last buffer on SIGINT: let the sound end well before.
        time.sleep(tail)
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                pass
        self.desk.stop(self.proc)
        self.out.close()
        samples, _ = audio.load(self.path, RATE)
        self.samples = samples[int(self.WARMUP * RATE):]
        return self

    @property
    def seconds(self):
        return len(self.samples) / RATE

    def bursts(self):
        return audio.bursts(self.samples, RATE)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        if self.samples is None:
            self.stop(tail=0)


# --------------------------------------------------------------------------
# The desktop.


class Desktop:
    def __init__(self, sound=True, width=1280, height=800):
        self.sound = sound
        self.width, self.height = width, height
        self.procs = []  # (name, Popen), in start order
        self.root = None
        self.env = None
        self.pulse = None
        self.keepalive = None
        self.probe = Probe(self)
        self._apps = 0

    # -- context ----------------------------------------------------------

    def __enter__(self):
        sweep_orphans()
        self.root = tempfile.mkdtemp(prefix="corvana-desktop-")
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _dir(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    def _start(self):
        home = self._dir("home")
        runtime = self._dir("runtime")
        pulse = self._dir("pulse")
        self._dir("logs")
        # Nothing inherited: not the caller's display, bus or sound server.
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
            "LANG": "C.UTF-8",
            "HOME": home,
            "TMPDIR": self._dir("tmp"),
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "PULSE_RUNTIME_PATH": pulse,
            "PULSE_STATE_PATH": os.path.join(pulse, "state"),
            "PULSE_SERVER": "unix:" + os.path.join(pulse, "native"),
            "CORVANA_DESKTOP_RUN": self.root,
            "CORVANA_DESKTOP_OWNER": str(os.getpid()),
        }
        self._start_x()
        self._start_wm()
        self._start_dbus()
        self._start_atspi()
        if self.sound:
            self.start_sound()
        self.probe.start()

    def close(self):
        self.probe.proc = None  # stopped below with the rest
        for _, proc in reversed(self.procs):
            self.stop(proc)
        # Anything that slipped out of its group still carries the marker.
        if self.root:
            for pid in self.marked(self.root):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            if not os.environ.get("CORVANA_DESKTOP_KEEP"):
                shutil.rmtree(self.root, ignore_errors=True)
        self.procs = []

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

    def stop(self, proc, grace=2.0):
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

    @staticmethod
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
        rfd, wfd = os.pipe()
        try:
            self.spawn("Xvfb", ["Xvfb", "-displayfd", str(wfd), "-screen", "0",
                                "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp",
                                "-noreset"], pass_fds=(wfd,))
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
            raise HarnessError("Xvfb did not report a display")
        self.display = ":" + buf.decode().strip()
        self.env["DISPLAY"] = self.display

    def _start_wm(self):
        self.spawn("openbox", ["openbox", "--sm-disable"])
        if not _wait(lambda: "window id" in self.x(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False), 15):
            raise HarnessError("openbox did not come up")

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

    def shot(self, x, y, w, h):
        t = time.monotonic()
        raw = subprocess.run(
            ["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
             "-depth", "8", "rgb:-"], env=self.env, capture_output=True, timeout=20).stdout
        if len(raw) != w * h * 3:
            raise HarnessError("screenshot of %dx%d gave %d bytes" % (w, h, len(raw)))
        return Shot(np.frombuffer(raw, dtype=np.uint8).reshape(h, w, 3), t)

    def other_window(self, text="another application"):
        """A second application's window (xmessage) that can hold the focus."""
        proc = self.spawn("xmessage", ["xmessage", "-geometry", "+40+40", "-name", "other",
                                       "-title", "Other", text])
        out = self.x(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Other$"],
                     timeout=15, check=False)
        ids = [int(w) for w in out.split()]
        if not ids:
            raise HarnessError("xmessage did not show its window")
        return proc, ids[0]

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

    def _start_dbus(self):
        rfd, wfd = os.pipe()
        bus = os.path.join(self.env["XDG_RUNTIME_DIR"], "bus")
        try:
            self.spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                       "--address=unix:path=" + bus,
                                       "--print-address=%d" % wfd], pass_fds=(wfd,))
        finally:
            os.close(wfd)
        ready, _, _ = select.select([rfd], [], [], 15)
        addr = os.read(rfd, 4096).decode().strip() if ready else ""
        os.close(rfd)
        if not addr:
            raise HarnessError("dbus-daemon did not print its address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = addr

    def _start_atspi(self):
        self.spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher",
                                           "--launch-immediately"])
        ok = _wait(lambda: self._dbus_ok(), 15, 0.1)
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
            "--system=no", "--log-target=stderr",
            "--load=module-native-protocol-unix socket=%s auth-anonymous=1" % self.pulse_socket,
            "--load=module-null-sink sink_name=rec rate=%d channels=1" % RATE])
        if not _wait(lambda: subprocess.run(["pactl", "info"], env=self.env,
                                            capture_output=True).returncode == 0, timeout, 0.1):
            raise HarnessError("PulseAudio did not come up")
        subprocess.run(["pactl", "set-default-sink", "rec"], env=self.env, check=True,
                       capture_output=True)
        # The monitor only delivers while something plays into the sink.
        self.keepalive = self.spawn("pacat", [
            "pacat", "--playback", "--raw", "--format=s16le", "--rate=%d" % RATE,
            "--channels=1", "--latency-msec=5", "-d", "rec", "/dev/zero"])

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

    def record(self):
        return Recording(self)

    # -- the program ------------------------------------------------------

    def launch(self, extra_env=None, args=(), ready=True):
        """Starts corvana-timer on this desktop; waits for its window unless told not to."""
        self._apps += 1
        marker = "%s/app-%d" % (self.root, self._apps)
        env = dict(self.env)
        env.update({
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "QT_QPA_PLATFORM": "xcb",
            "CORVANA_APP_RUN": marker,
        })
        env.update(extra_env or {})
        err = os.path.join(self.root, "logs", "corvana-timer-%d.err" % self._apps)
        proc = self.spawn("corvana-timer", [program(), *args], env=env,
                          stderr=open(err, "wb"))
        app = App(self, proc, err, marker)
        return app.ready() if ready else app
