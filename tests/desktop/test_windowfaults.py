# SPDX-License-Identifier: MIT
"""The fixed window under window managers that would resize it, and held keys
with a fast auto-repeat: a key acts when it is let go, not at its first repeat."""

import time
import unittest

from harness import scenario
from harness.desktop import CLIENT_H, CLIENT_W, WARNING_TITLE, wait_until

# _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 1, 2
MWM_FUNC_RESIZE, MWM_FUNC_MOVE, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = (
    2, 4, 8, 16, 32)
MWM_DECOR_RESIZEH, MWM_DECOR_MAXIMIZE = 4, 64
LARGE_STATES = {"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT",
                "_NET_WM_STATE_FULLSCREEN"}


def wm_state(app, *states):
    """Asks the window manager to add states to the window (as a pager or a key binding does)."""
    app.desk.x(["wmctrl", "-i", "-r", "%#x" % app.window, "-b", "add," + ",".join(states)])


def maximise(app):
    wm_state(app, "maximized_vert", "maximized_horz")


def fill_screen(app):
    wm_state(app, "fullscreen")


def resize_from_outside(app):
    app.desk.x(["xdotool", "windowsize", str(app.window), "600", "300"])


def fluxbox_menu_maximize(app):
    """Maximize from the window menu of fluxbox's title bar (its default theme's layout)."""
    x, y, _, _ = app.geometry()
    # The menu opens at the pointer; Maximize is its third item.
    app.desk.x(["xdotool", "mousemove", str(x + 60), str(y - 6), "click", "3"])
    time.sleep(0.4)
    app.desk.x(["xdotool", "mousemove", str(x + 50), str(y + 34), "click", "1"])
    time.sleep(0.2)
    app.desk.x(["xdotool", "key", "Escape"], check=False)


# What fluxbox offers a user or another client to resize a window with.
FLUXBOX_REFUSALS = [
    ("Maximize from the title bar's menu", fluxbox_menu_maximize),
    ("a request to maximise", maximise),
    ("a request to fill the screen", fill_screen),
    ("another client's resize", resize_from_outside),
]


class FixedChecks:
    """Checks of the fixed window, for a test case of either program."""

    # How far (pixels) the window may come back from its place; None: anywhere.
    place_slack = 0

    def assertStaysFixed(self, app, place, what, settle=0.6, timeout=4.0):
        """The window has its size and place, or has them back within a moment, and keeps
        them: seen so for `settle` seconds on end (the change may come late, and the
        window asks its size back a moment after it)."""
        def fixed():
            x, y, w, h = app.geometry()
            slack = self.place_slack
            return ((w, h) == place[2:] and not app.net_wm_state() & LARGE_STATES
                    and (slack is None or abs(x - place[0]) <= slack
                         and abs(y - place[1]) <= slack))
        end = time.monotonic() + timeout
        since = None
        seen = []
        while True:
            now = time.monotonic()
            if fixed():
                since = now if since is None else since
                if now - since >= settle:
                    return
            else:
                since = None
                seen.append((app.geometry(), sorted(app.net_wm_state())))
            if now >= end:
                self.fail("%s: expected the window at %s (place +-%s) without %s for %.1f s on "
                          "end within %.0f s; saw it otherwise %d times, last %s"
                          % (what, place, self.place_slack, sorted(LARGE_STATES), settle,
                             timeout, len(seen), seen[-1] if seen else None))
            time.sleep(0.05)

    def check_refusals(self, rows):
        app = self.launch()
        place = app.geometry()
        self.assertEqual((CLIENT_W, CLIENT_H), place[2:], "the window's size at start")
        for tag, act in rows:
            with self.subTest(tag):
                act(app)
                self.assertStaysFixed(app, place, "%s under %s" % (tag, self.wm))
        self.assertTrue(app.alive(), "expected the program to live on")


class FixedCase(FixedChecks, scenario.DesktopCase):
    sound = False


class Openbox(FixedCase):
    def test_motif_hints_offer_move_minimise_close_only(self):
        app = self.launch()
        for step in ("at start", "TOP ticked", "TOP cleared"):
            with self.subTest(step):
                if step != "at start":
                    ticked = step == "TOP ticked"
                    app.click("TOP")
                    app.wait_for(lambda v: v.top == ticked, step)
                    # The layer changes with the flags, which Qt follows with hints of its own.
                    wait_until(lambda: app.above() == ticked, 3)
                    time.sleep(0.3)
                raw = self.desk.xprop(app.window, "_MOTIF_WM_HINTS")
                hints = [int(v, 16) for v in raw.split(",")] if raw else []
                self.assertEqual(5, len(hints), "%s: _MOTIF_WM_HINTS %r" % (step, raw))
                flags, functions, decorations = hints[:3]
                self.assertTrue(flags & MWM_HINTS_FUNCTIONS, "%s: hints %r" % (step, raw))
                self.assertEqual(MWM_FUNC_MOVE | MWM_FUNC_MINIMIZE | MWM_FUNC_CLOSE, functions,
                                 "%s: expected the functions move, minimise, close only, saw "
                                 "%#x in %r" % (step, functions, raw))
                self.assertFalse(decorations & (MWM_DECOR_RESIZEH | MWM_DECOR_MAXIMIZE),
                                 "%s: expected no resize handles or maximise button, saw "
                                 "decorations %#x" % (step, decorations))
                size = (CLIENT_W, CLIENT_H)
                self.assertEqual({"minimum": size, "maximum": size}, app.normal_hints(),
                                 "%s: WM_NORMAL_HINTS" % step)
                actions = app.allowed_actions()
                for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                               "_NET_WM_ACTION_MAXIMIZE_VERT"):
                    self.assertNotIn(action, actions, "%s: _NET_WM_ALLOWED_ACTIONS" % step)

    def test_size_kept_under_openbox(self):
        self.check_refusals([
            ("a request to maximise", maximise),
            ("a request to fill the screen", fill_screen),
            ("another client's resize", resize_from_outside),
        ])


class Fluxbox(FixedCase):
    wm = "fluxbox"

    def test_size_kept_under_fluxbox(self):
        self.check_refusals(FLUXBOX_REFUSALS)


class I3(FixedCase):
    wm = "i3"

    def test_size_kept_under_i3(self):
        # i3 floats a window of fixed size instead of tiling it, and then obeys any client.
        self.check_refusals([
            ("another client's resize", resize_from_outside),
            ("a request to fill the screen", fill_screen),
            ("a request to maximise", maximise),
        ])


class HeldKeys(scenario.DesktopCase):
    sound = False
    # A fast repeat, as many users set it: the first repeat 250 ms after the press.
    RATE = ("250", "30")

    def setUp(self):
        super().setUp()
        self.desk.x(["xset", "r", "rate", *self.RATE])
        self.assertEqual((True, 250, 30), self.desk.autorepeat(), "xset r rate 250 30")

    def clear(self, app):
        app.click("CLR")
        app.wait_for(lambda v: v.time == "00:00:00", "00:00:00 after CLR")

    def test_held_digit_acts_when_let_go(self):
        app = self.launch()
        app.activate()
        # The fault came in most holds of a second but not in all: several rounds.
        for round in range(8):
            with self.subTest("5 held a second", round=round):
                self.clear(app)
                self.desk.x(["xdotool", "keydown", "5"])
                try:
                    seen = set()
                    end = time.monotonic() + 1.0
                    while time.monotonic() < end:
                        v = app.view()
                        if v.found:
                            seen.add(v.time)
                finally:
                    self.desk.x(["xdotool", "keyup", "5"])
                self.assertEqual({"00:00:00"}, seen,
                                 "round %d: expected nothing typed while 5 is held, saw %s"
                                 % (round, sorted(seen)))
                app.wait_for(lambda v: v.time == "00:00:05", "00:00:05 once 5 is let go",
                             timeout=3)
            with self.subTest("5 held, 6 tapped, 5 let go", round=round):
                self.clear(app)
                self.desk.x(["xdotool", "keydown", "5"])
                try:
                    time.sleep(0.6)
                    self.desk.x(["xdotool", "key", "6"])
                    time.sleep(0.2)
                finally:
                    self.desk.x(["xdotool", "keyup", "5"])
                # The digits count in the order they are let go. A key tapped
                # afterwards shows that those before it have been handled.
                self.desk.x(["xdotool", "key", "7"])
                app.wait_for(lambda v: v.time == "00:06:57",
                             "round %d, 5 held, 6 tapped, 5 let go, then 7: 00:06:57" % round,
                             timeout=5)

    def test_key_held_since_another_window_does_not_count(self):
        app = self.launch()
        _, other = self.desk.other_window()
        for round in range(3):
            with self.subTest(round=round):
                self.clear(app)
                app.activate(other)
                self.desk.x(["xdotool", "keydown", "5"])
                try:
                    # It repeats in the other window, then in the timer's.
                    time.sleep(0.5)
                    app.activate()
                    time.sleep(0.5)
                finally:
                    self.desk.x(["xdotool", "keyup", "5"])
                # A key tapped afterwards shows that those before it have been handled.
                app.keys("7")
                v = app.wait_for(lambda v: v.time != "00:00:00", "7 typed", timeout=3)
                self.assertShows(v, time="00:00:07", what="5 held since the other window, "
                                 "let go in the timer's, then 7 (round %d)" % round)

    def test_held_enter_opens_the_warning_once_and_closes_it(self):
        self.held_enter_opens_one_warning(self.launch(), tries=3)

    def test_enter_let_go_over_another_window_still_closes_the_next_box(self):
        # Enter closes the box on its press; its release goes wherever the
        # keyboard is by then. Let go over another window (or, on a busy
        # machine, before the window manager gave the timer the keyboard back),
        # it must not leave the key down for the timer: the next box once took
        # the next Enter for a repeat and stayed open.
        app = self.launch()
        _, other = self.desk.other_window()
        for round in range(2):
            with self.subTest(round=round):
                app.activate()
                app.click("RUN")
                app.wait_for(lambda v: v.warning is not None, "the warning at 00:00:00")
                app.activate(app.find_window(WARNING_TITLE))
                self.desk.x(["xdotool", "keydown", "Return"])
                try:
                    app.wait_for(lambda v: v.warning is None, "the box closed on the press")
                    app.activate(other)
                finally:
                    self.desk.x(["xdotool", "keyup", "Return"])
                app.activate()
                app.click("RUN")
                app.wait_for(lambda v: v.warning is not None, "the next warning")
                app.close_warning()
                app.wait_for(lambda v: v.warning is None, "the next box to close on one Enter, "
                             "after Enter was let go over another window (round %d)" % round,
                             timeout=5)


if __name__ == "__main__":
    unittest.main()
