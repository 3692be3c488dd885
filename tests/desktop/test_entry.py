# SPDX-License-Identifier: MIT
"""Typing a time, starting, stopping and clearing, through real key and mouse events."""

import unittest

from harness import scenario
from harness.desktop import WARNING_TEXT, WARNING_TITLE


class Entry(scenario.DesktopCase):
    sound = False

    def test_digits_shift_in_from_the_right(self):
        rows = [
            # tag, layout, keys, shown
            ("one-three-zero", "us", ["1", "3", "0"], "00:01:30"),
            ("seven digits", "us", ["1", "2", "3", "4", "5", "6", "7"], "23:45:67"),
            ("with shift", "us", ["shift+1", "shift+3", "shift+0"], "00:01:30"),
            # The last key shows that those before it have been handled.
            ("keypad ignored", "us", ["KP_1", "KP_2", "KP_3", "9"], "00:00:09"),
            ("keypad between", "us", ["1", "KP_5", "2"], "00:00:12"),
            # The digits sit on the Shift level here: the keys count, not the characters.
            ("french layout", "fr", ["1", "3", "0"], "00:01:30"),
        ]
        for tag, layout, keys, shown in rows:
            with self.subTest(tag):
                self.desk.set_layout(layout)
                app = self.launch()
                app.type(*keys)
                v = app.wait_for(lambda v: v.time == shown, "%s after %s" % (shown, keys))
                self.assertShows(v, time=shown, caption="RUN", what="after %s" % keys)
                self.desk.stop(app.proc)

    def test_enter_starts_with_either_box_focused(self):
        rows = [
            ("Return on TOP", [], "TOP", "Return"),
            ("Return on Mute", ["Tab"], "Mute", "Return"),
            ("keypad Enter on TOP", [], "TOP", "KP_Enter"),
        ]
        for tag, move, focus, enter in rows:
            with self.subTest(tag):
                app = self.launch()
                app.type(*move, "1", "3", "0")
                v = app.wait_for(lambda v: v.time == "00:01:30", "00:01:30 typed")
                self.assertEqual(focus, v.focus, "focus before %s: saw %s" % (enter, v.summary()))
                app.keys(enter)
                app.wait_for(lambda v: v.caption == "STP", "caption STP after %s" % enter)
                v = app.wait_for(lambda v: v.time == "00:01:29", "the first tick", timeout=4)
                self.assertShows(v, caption="STP", top=False, mute=False, what="counting")
                # Keys change nothing while it counts.
                app.keys("5", "Return")
                v = app.wait_for(lambda v: v.time == "00:01:28", "the second tick", timeout=4)
                self.assertShows(v, caption="STP", what="digits typed while counting")
                self.desk.stop(app.proc)

    def test_zero_warning_closed_with_enter_stays_closed(self):
        rows = [
            ("Return", lambda app: app.type("Return")),
            ("keypad Enter", lambda app: app.type("KP_Enter")),
            ("RUN button", lambda app: app.click("RUN")),
        ]
        for tag, opening in rows:
            with self.subTest(tag):
                app = self.launch()
                opening(app)
                v = app.wait_for(lambda v: v.warning is not None, "the warning box")
                texts = v.warning_texts()
                self.assertIn(WARNING_TEXT, texts, "warning box %r: saw %s"
                              % (WARNING_TITLE, texts))
                self.assertIn("OK", texts, "warning box buttons: saw %s" % texts)
                box = app.find_window(WARNING_TITLE, timeout=5)
                self.assertTrue(box, "expected an X window titled %r" % WARNING_TITLE)
                box_state = self.desk.atoms(box, "_NET_WM_STATE")
                self.assertIn("_NET_WM_STATE_MODAL", box_state, "expected a modal box, saw "
                              "_NET_WM_STATE %s" % sorted(box_state))
                owner = self.desk.xprop(box, "WM_TRANSIENT_FOR")
                self.assertIn("%#x" % app.window, owner, "expected the box transient for the "
                              "timer %#x, saw WM_TRANSIENT_FOR %r" % (app.window, owner))
                self.assertEqual(box, self.desk.active_window(),
                                 "expected the box to hold the focus, saw active %#x"
                                 % (self.desk.active_window() or 0))
                # The box holds the focus: Enter goes to it, its release to the form.
                app.keys("Return")
                app.wait_for(lambda v: v.warning is None, "the box to close on Enter")
                self.assertNoWarning(app, 1.5, "after closing the box with Enter (%s)" % tag)
                v = app.view()
                self.assertIsNotNone(v.main, "the main window after the box: %s" % v.summary())
                self.assertShows(v, time="00:00:00", caption="RUN", top=False,
                                 what="after the warning")
                self.assertTrue(app.alive(), "expected the program to live on")
                self.desk.stop(app.proc)

    def test_held_enter_opens_the_warning_once_and_closes_it(self):
        self.held_enter_opens_one_warning(self.launch(), tries=3)

    def test_stop_shows_the_duration_and_a_digit_starts_afresh(self):
        app = self.launch()
        self.start_countdown(app, ["1", "3", "0"])
        app.wait_for(lambda v: v.time == "00:01:29", "the first tick", timeout=4)
        app.click("RUN")
        v = app.wait_for(lambda v: v.caption == "RUN", "caption RUN after STP")
        self.assertShows(v, time="00:01:30", top=False, what="after STP")
        self.assertEqual("TOP", v.focus, "a click leaves the focus on TOP: saw %s"
                         % v.summary())
        app.type("5")
        app.wait_for(lambda v: v.time == "00:00:05", "a fresh entry 00:00:05 after STP")
        app.keys("Return")
        app.wait_for(lambda v: v.time == "00:00:04", "the fresh entry to count", timeout=4)

    def test_clear_forgets_the_duration(self):
        rows = [
            ("while counting", True),
            ("at rest", False),
        ]
        for tag, counting in rows:
            with self.subTest(tag):
                app = self.launch()
                if counting:
                    self.start_countdown(app, ["1", "3", "0"])
                    app.wait_for(lambda v: v.time == "00:01:29", "the first tick", timeout=4)
                else:
                    app.type("1", "3", "0")
                    app.wait_for(lambda v: v.time == "00:01:30", "00:01:30 typed")
                app.click("CLR")
                v = app.wait_for(lambda v: v.time == "00:00:00", "00:00:00 after CLR")
                self.assertShows(v, caption="RUN", what="after CLR %s" % tag)
                self.assertEqual("TOP", v.focus, "a click leaves the focus on TOP: saw %s"
                                 % v.summary())
                app.click("RUN")
                app.wait_for(lambda v: v.warning is not None,
                             "the zero warning on RUN after CLR (the duration forgotten)")
                self.desk.stop(app.proc)

    def test_space_toggles_the_focused_box(self):
        app = self.launch()
        app.type("space")
        v = app.wait_for(lambda v: v.top, "TOP ticked by Space")
        self.assertShows(v, mute=False, what="Space on TOP")
        app.keys("Tab", "space")
        v = app.wait_for(lambda v: v.mute, "Mute ticked by Tab, Space")
        self.assertShows(v, top=True, time="00:00:00", what="Space on Mute")
        app.keys("space")
        app.wait_for(lambda v: not v.mute, "Mute cleared by Space again")


if __name__ == "__main__":
    unittest.main()
