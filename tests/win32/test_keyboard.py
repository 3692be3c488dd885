# SPDX-License-Identifier: MIT
"""The keyboard alone: Tab reaches RUN/STP and CLR after the boxes, shows
where the focus is, and Space presses the focused button, so a run and an
alarm can be stopped without a mouse. Enter still only starts."""

import time
import unittest

import winescenario
from harness import pixels
from harness.desktop import CONTROLS, RED

# The probe's names of the controls, and the desktop tests' names of their places.
PLACES = {"BtnStart": "RUN", "BtnClear": "CLR"}


class Keyboard(winescenario.WineCase):
    sound = False

    def focus_to(self, app, name, keys, what):
        app.keys(*keys)
        return app.wait_for(lambda v: v.data.get("focus") == name, "%s: the focus on %s"
                            % (what, name), timeout=5)

    def marks(self, app, background):
        """{control: pixels of a focus mark} for the two buttons, from one screenshot."""
        shot = app.shot()
        return {n: pixels.frame_marks(shot, CONTROLS[p], background) for n, p in PLACES.items()}

    def assertMarked(self, app, focused, background, what):
        """Only the focused button (or none) shows the mark; polled, as Wine copies
        the window's pixels to X a moment after it paints them."""
        deadline = time.monotonic() + 5
        while True:
            marks = self.marks(app, background)
            if all(m >= 12 if n == focused else m == 0 for n, m in marks.items()):
                return
            if time.monotonic() >= deadline:
                self.fail("%s: expected a focus mark on %s only, saw mark pixels %s"
                          % (what, focused, marks))
            time.sleep(0.1)

    def test_tab_cycle_marks_and_clicks(self):
        app = self.launch()
        plain = app.plain
        v = app.view()
        self.assertEqual("CBTop", v.data["focus"], "focus at start: %s" % v.summary())
        for name in PLACES:
            self.assertTrue(v.control(name)["tabstop"], "%s: expected a tab stop" % name)
        self.assertMarked(app, None, plain, "TOP focused")
        for name in ("CBMute", "BtnStart", "BtnClear", "CBTop"):
            self.focus_to(app, name, ["Tab"], "Tab")
            self.assertMarked(app, name if name in PLACES else None, plain, "Tab to %s" % name)
        for name in ("BtnClear", "BtnStart", "CBMute", "CBTop"):
            self.focus_to(app, name, ["shift+Tab"], "Shift+Tab")
        self.assertShows(app.view(), time="00:00:00", caption="RUN", top=False, mute=False,
                         what="after going round both ways")

        # A click presses the button and leaves the focus where it is.
        app.type("5")
        self.focus_to(app, "BtnStart", ["Tab", "Tab"], "Tab Tab")
        app.click("CLR")
        v = app.wait_for(lambda v: v.time == "00:00:00", "CLR clicked to clear")
        self.assertEqual("BtnStart", v.data["focus"], "after clicking CLR: %s" % v.summary())
        self.assertMarked(app, "BtnStart", plain, "RUN focused, CLR clicked")

        # The window gives the focus back to the button when it is active again.
        _, other = self.desk.other_window()
        app.activate(other)
        app.wait_for(lambda v: v.data.get("focus") in ("", None), "the focus to leave",
                     timeout=5)
        app.activate()
        v = app.wait_for(lambda v: v.data.get("focus") == "BtnStart",
                         "the focus back on RUN", timeout=5)

    def test_space_stops_a_run_and_acknowledges_the_alarm(self):
        app = self.launch()
        app.type("1", "3", "0", "Return")
        app.wait_for(lambda v: v.caption == "STP", "Return to start")
        self.focus_to(app, "BtnStart", ["Tab", "Tab"], "Tab Tab while counting")
        # The button goes on its key's release, as on the mouse's.
        self.desk.x(["xdotool", "keydown", "space"])
        try:
            time.sleep(0.5)
            self.assertShows(app.view(), caption="STP", what="Space held on STP")
        finally:
            self.desk.x(["xdotool", "keyup", "space"])
        v = app.wait_for(lambda v: v.caption == "RUN", "Space released on STP to stop")
        self.assertShows(v, time="00:01:30", what="stopped by Space")

        # With the focus on a button, digits and Enter still reach the timer, once:
        # Enter starts and does not press the button.
        app.keys("2")
        app.wait_for(lambda v: v.time == "00:00:02", "a digit typed on RUN")
        self.focus_to(app, "BtnClear", ["Tab"], "Tab to CLR")
        app.keys("Return")
        app.wait_for(lambda v: v.caption == "STP", "Return on CLR to start")
        self.focus_to(app, "CBTop", ["Tab"], "Tab round to TOP")

        # The alarm's start moves the focus from TOP to STP; Space acknowledges it.
        self.run_to_alarm(app, start=lambda: None)
        app.wait_colour("red", "the alarm's red", timeout=4)
        app.wait_for(lambda v: v.data["focus"] == "BtnStart", "the alarm's start to focus STP",
                     timeout=5)
        self.assertMarked(app, "BtnStart", RED, "STP focused on the red")
        app.keys("space")
        v = app.wait_for(lambda v: v.caption == "RUN", "Space on STP to acknowledge")
        self.assertShows(v, time="00:00:02", top=True, what="acknowledged by Space")
        self.assertEqual("BtnStart", v.data["focus"], "after Space: %s" % v.summary())
        self.assertSteady(app.watch_colours(1.3), "plain", "after Space acknowledged")

    # An alarm while another program has the keyboard leaves it there, and the timer
    # has the focus waiting on STP: coming back, Space stops the alarm.
    def test_alarm_elsewhere_waits_on_stp(self):
        app = self.launch()
        app.type("2", "Return")
        app.wait_for(lambda v: v.caption == "STP", "Return to start")
        _, other = self.desk.other_window()
        app.activate(other)
        app.wait_for(lambda v: v.data.get("focus") in ("", None), "the focus to leave",
                     timeout=5)
        self.run_to_alarm(app, start=lambda: None)
        self.assertEqual(other, int(self.desk.x(["xdotool", "getwindowfocus"]).split()[0]),
                         "the keyboard stays with the other window at the alarm")
        self.assertIn(app.view().data.get("focus"), ("", None),
                      "the alarm took the focus into the timer")
        app.activate()
        app.wait_for(lambda v: v.data.get("focus") == "BtnStart", "the focus on STP on "
                     "coming back", timeout=5)
        app.keys("space")
        v = app.wait_for(lambda v: v.caption == "RUN", "Space on STP to acknowledge")
        self.assertShows(v, top=True, what="acknowledged by Space")


if __name__ == "__main__":
    unittest.main()
