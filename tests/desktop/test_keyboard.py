# SPDX-License-Identifier: MIT
"""The keyboard alone, with real keys: Tab reaches RUN/STP and CLR after the
boxes and shows where the focus is, Space presses the focused button, so a
run and an alarm can be stopped without a mouse; Enter still only starts,
also under the GTK theme, which lets Enter press buttons."""

import time
import unittest

from harness import pixels, scenario
from harness.desktop import CONTROLS, RED
from test_themes import GTK_PLUGIN


class Keyboard(scenario.DesktopCase):
    sound = False

    def focus_to(self, app, name, keys, what):
        app.keys(*keys)
        return app.wait_for(lambda v: v.focus == name, "%s: the focus on %s" % (what, name),
                            timeout=5)

    def assertMarked(self, app, focused, background, what, save):
        """Only the focused button (RUN/STP or CLR by place, or none) shows the mark."""
        deadline = time.monotonic() + 5
        while True:
            shot = app.shot()
            marks = {p: pixels.frame_marks(shot, CONTROLS[p], background)
                     for p in ("RUN", "CLR")}
            if all(m >= 12 if p == focused else m == 0 for p, m in marks.items()):
                return
            if time.monotonic() >= deadline:
                self.fail("%s: expected a focus mark on %s only, saw mark pixels %s (%s)"
                          % (what, focused, marks, pixels.set_aside(shot, save)))
            time.sleep(0.1)

    def test_boxes_show_the_focus_from_the_start(self):
        for style in ("", "Fusion"):
            with self.subTest(style=style or "the default style"):
                app = self.launch(extra_env={"QT_STYLE_OVERRIDE": style} if style else {})
                app.activate()
                app.wait_for(lambda v: v.focus == "TOP", "the focus on TOP at start")
                time.sleep(0.3)
                top_focused = mute_bare = app.shot()
                self.focus_to(app, "Mute", ["Tab"], style)
                time.sleep(0.3)
                top_bare = mute_focused = app.shot()
                for name, focused, bare in (("TOP", top_focused, top_bare),
                                            ("Mute", mute_focused, mute_bare)):
                    mark = pixels.mark_pixels(focused, bare, CONTROLS[name])
                    self.assertGreaterEqual(len(mark), 12, "%s: the mark on %s" % (style, name))
                    weakest = min(pixels.contrast(p, app.plain) for p in mark)
                    self.assertGreaterEqual(weakest, 3.0, "%s: %s's mark at %.2f:1 to the window"
                                            % (style, name, weakest))
                app.close()
                app.wait_exit(10)

    def test_tab_and_space_stop_a_run(self):
        rows = [
            # tag, Tabs from TOP, the focused button, what it shows after Space
            ("Tab Tab Space on STP", 2, "STP", "00:01:30"),
            ("Tab Tab Tab Space on CLR", 3, "CLR", "00:00:00"),
        ]
        for tag, tabs, button, shown in rows:
            with self.subTest(tag):
                app = self.launch()
                self.start_countdown(app, ["1", "3", "0"])
                app.wait_for(lambda v: v.time == "00:01:29", "the first tick", timeout=4)
                self.focus_to(app, button, ["Tab"] * tabs, tag)
                self.assertMarked(app, "RUN" if button == "STP" else "CLR", app.plain, tag,
                                  save="keyboard-focus-%s.ppm" % button)
                app.keys("space")
                v = app.wait_for(lambda v: v.caption == "RUN", "%s to stop the run" % tag)
                self.assertShows(v, time=shown, top=False, mute=False, what=tag)
                focused = app.view().focus
                self.assertIn(focused, ("RUN", "CLR"), "%s: the focus stays on the button"
                              % tag)
                # A digit and Enter on the focused button still reach the timer.
                app.keys("7")
                app.wait_for(lambda v: v.time == "00:00:07", "%s: a digit typed" % tag)
                app.keys("Return")
                v = app.wait_for(lambda v: v.time == "00:00:06", "%s: Enter to start" % tag,
                                 timeout=4)
                self.assertShows(v, caption="STP", what="%s: Enter on the button" % tag)
                self.desk.stop(app.proc)

    def test_tab_and_space_acknowledge_the_alarm(self):
        app = self.launch()
        self.run_to_alarm(app)
        # The alarm's start puts the focus on STP; Tab goes round to it again.
        app.wait_for(lambda v: v.focus == "STP", "the alarm's start to focus STP", timeout=5)
        self.focus_to(app, "STP", ["Tab", "Tab", "Tab", "Tab"], "Tab round during the alarm")
        app.wait_colour("red", "the alarm's red", timeout=4)
        self.assertMarked(app, "RUN", RED, "STP focused on the red", save="keyboard-red.ppm")
        app.keys("space")
        v = app.wait_for(lambda v: v.caption == "RUN", "Space on STP to acknowledge")
        self.assertShows(v, time="00:00:02", top=True, what="acknowledged by Space")
        self.assertEqual("RUN", v.focus, "after Space: %s" % v.summary())
        self.assertSteady(app.watch_colours(1.3), "plain", "after Space acknowledged")

    def test_enter_on_a_focused_button_only_starts_under_gtk(self):
        app = self.launch(extra_env={"QT_QPA_PLATFORMTHEME": "gtk3"})
        with open("/proc/%d/maps" % app.pid) as f:
            self.assertTrue(any(GTK_PLUGIN in line for line in f),
                            "expected Qt's GTK theme (%s) loaded" % GTK_PLUGIN)
        app.type("3")
        app.wait_for(lambda v: v.time == "00:00:03", "00:00:03 typed")
        self.focus_to(app, "CLR", ["Tab", "Tab", "Tab"], "Tab Tab Tab")
        app.keys("Return")
        v = app.wait_for(lambda v: v.caption == "STP", "Return on CLR to start")
        self.assertEqual("CLR", v.focus, "after Return: %s" % v.summary())
        self.focus_to(app, "STP", ["shift+Tab"], "Shift+Tab")
        app.keys("Return")
        # Enter is ignored while counting: it does not press STP.
        v = app.wait_for(lambda v: v.time == "00:00:01", "the count to go on", timeout=4)
        self.assertShows(v, caption="STP", what="Return on STP while counting")


if __name__ == "__main__":
    unittest.main()
