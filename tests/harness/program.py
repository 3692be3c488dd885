# SPDX-License-Identifier: MIT
"""The program under test on a private desktop: starting it, its windows,
input to it, and reading its widgets and pixels back."""

import os
import re
import subprocess
import time

from . import pixels
from .widgets import TITLE, WARNING_TITLE, read_view
from .xsession import HarnessError, wait_until

# Client coordinates of the controls: (x, y, w, h).
CONTROLS = {
    "HH": (11, 3, 30, 33),
    "MM": (63, 3, 30, 33),
    "SS": (115, 3, 30, 33),
    "RUN": (152, 5, 36, 27),
    "CLR": (188, 5, 35, 27),
    # As designed 97 wide; they stop at the window's right edge.
    "TOP": (227, 2, 53, 17),
    "Mute": (227, 20, 53, 17),
}
CLIENT_W, CLIENT_H = 280, 40


def program():
    path = os.environ.get("CORVANA_TIMER")
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError("CORVANA_TIMER must name the corvana-timer binary, got %r" % path)
    return path


# A sanitized run's options (scripts/test-sanitized.sh), which reach a program
# on a private desktop only through here: its environment is made afresh.
SANITIZER_OPTIONS = ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")
# libxkbcommon-x11 hands strndup() a keymap name with no NUL after it, which
# strndup allows (it stops at its bound) and strict_string_checks takes for an
# overflow: on an X display every start would end there. A flag's last setting wins.
ON_X_ASAN_OPTIONS = "strict_string_checks=0"


def sanitizer_env(on_x=True):
    """The sanitizers' options of this run, for a program started on a display (X
    unless on_x is false); empty outside a sanitized run."""
    env = {k: os.environ[k] for k in SANITIZER_OPTIONS if os.environ.get(k)}
    if on_x and "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":" + ON_X_ASAN_OPTIONS
    return env


def launch(desk, extra_env=None, args=(), ready=True, wrapper=()):
    """Starts corvana-timer on a desktop; waits for its window unless told not to.

    wrapper: a command that runs the program in its own process (prlimit).

    desk needs a probe (an AT-SPI reader) for the widgets: desktop.Desktop has one."""
    # Numbered by the desktop's process count, so each start has a marker and a
    # log of its own; the slash keeps app-7 from matching app-70.
    n = len(desk.procs)
    marker = "%s/app-%d/" % (desk.root, n)
    env = dict(desk.env, **sanitizer_env())
    env.update({
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1",
        "QT_QPA_PLATFORM": "xcb",
        "CORVANA_APP_RUN": marker,
    })
    env.update(extra_env or {})
    err = os.path.join(desk.root, "logs", "corvana-timer-%d.err" % n)
    proc = desk.spawn("corvana-timer", [*wrapper, program(), *args], env=env,
                      stderr=open(err, "wb"))
    app = App(desk, proc, err, marker)
    return app.ready() if ready else app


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
        end = time.monotonic() + timeout
        while True:
            out = self.desk.x(
                ["xdotool", "search", "--sync", "--all", "--onlyvisible",
                 "--pid", str(self.pid), "--name", "^%s$" % re.escape(title)],
                timeout=max(1, min(2, end - time.monotonic())), check=False)
            ids = [int(w) for w in out.split()]
            # The search gives up when a window it looks at goes away meanwhile (a
            # notification's, under awesome): it is asked again. It is asked in short
            # spells, so that a program that ends is not waited for to the end.
            if ids or time.monotonic() >= end or not self.alive():
                return ids[0] if ids else None
            time.sleep(0.1)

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
        return read_view(self.desk.probe, self.pid, timeout)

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

    READ_THROUGH = "on the accessibility bus"

    @staticmethod
    def widgets_shown(v):
        return (v.main is not None and len(v.labels()) == 5 and v.caption is not None
                and v.top is not None)

    def ready(self, timeout=60):
        """Waits for the window and its widgets, and notes the plain colour."""
        # Generous: under the sanitizers on a loaded machine Qt alone takes seconds to start.
        self.window = self.find_window(TITLE, timeout)
        if not self.window:
            # A program that ended shows no window either: which of the two it was
            # tells a refusal or crash from a start that never got as far as a window.
            code = self.proc.poll()
            state = "still running" if code is None else "ended with %d" % code
            raise HarnessError("no visible window titled %r from pid %d (%s); stderr: %s"
                               % (TITLE, self.pid, state, self.stderr_lines()[-5:]))
        self.wait_for(self.widgets_shown, "the window's widgets " + self.READ_THROUGH, timeout)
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

    def activate(self, window=None, timeout=10):
        w = window or self.window
        deadline = time.monotonic() + timeout
        while True:
            self.desk.x(["xdotool", "windowactivate", "--sync", str(w)], check=False)
            if wait_until(lambda: self.desk.active_window() == w, 2):
                return
            # A window manager starved of the processor now and then drops the request.
            if time.monotonic() >= deadline:
                raise HarnessError("window %#x did not become active within %d s (active: %#x)"
                                   % (w, timeout, self.desk.active_window() or 0))

    def close_warning(self, timeout=10):
        """Closes the warning box with Enter, as a user does, where one is
        still open. On a busy machine the box can be seen before it holds the
        focus: it is given it first."""
        box = self.find_window(WARNING_TITLE, timeout=5)
        if not box:
            v = self.view()
            if v.warning:
                raise HarnessError("the accessibility bus shows the warning box, but no visible "
                                   "window titled %r came within 5 s; saw %s"
                                   % (WARNING_TITLE, v.summary()))
            return
        self.activate(box, timeout=timeout)
        self.keys("Return")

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
        # Aim at a box's left part, its square and the start of its text.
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
        if self.desk.rootless:
            # Its own pixels: whether it shows above others is the stacking's to tell.
            return pixels.grab(self.desk.env, 0, 0, CLIENT_W, CLIENT_H, window=self.window)
        x, y, _, _ = self.geometry()
        return pixels.grab(self.desk.env, x, y, CLIENT_W, CLIENT_H)

    def colour(self):
        return pixels.classify(self.shot(), self.plain)

    def wait_colour(self, colour, what, timeout=5.0, fresh=False):
        """Screenshots until one is wholly `colour`, and returns that shot.

        fresh: only a shot that follows one of another colour counts, so the colour
        has just come up and holds for most of its phase yet."""
        end = time.monotonic() + timeout
        seen = []
        while True:
            shot = self.shot()
            seen.append(pixels.sample(shot, self.plain))
            if seen[-1][1] == colour and (not fresh or len(seen) > 1 and seen[-2][1] != colour):
                return shot
            if time.monotonic() >= end:
                raise AssertionError("waited %.1f s for %s; saw %s"
                                     % (timeout, what, pixels.describe_runs(seen)))

    def coverage(self, shot, view, colour):
        """Share of each widget's pixels in the colour: {"check box TOP at 227,2": 0.61, ...}.

        A focused box is left out: its focus frame is drawn over the background."""
        gx, gy, _, _ = self.geometry()
        nodes = view.inside(view.main) if view.main else []
        return pixels.coverage(shot, (gx, gy), nodes, colour)

    def watch_colours(self, seconds, interval=0.1):
        """Screenshots over a while: [(t, "red" | "plain" | "mixed")] (pixels.Sample)."""
        out = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            s = self.shot()
            out.append(pixels.sample(s, self.plain))
            time.sleep(interval)
        return out
