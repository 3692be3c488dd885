# SPDX-License-Identifier: MIT
"""Thousands of random keys and clicks on the real window: it stays alive,
responsive and consistent with what it shows."""

import time
import unittest

from harness import scenario
from harness.storm import batch, seeded


class Storm(scenario.DesktopCase):
    def test_random_keys_and_clicks(self):
        rng, what = seeded()
        app = self.launch()
        sent = 0
        states = []
        end = time.monotonic() + 20
        while time.monotonic() < end:
            # The warning box may have taken the focus; the form gets it back.
            if not app.view().warning:
                app.activate()
            self.desk.x(batch(rng, app.window, 500), timeout=60)
            sent += 500
            v = app.view(timeout=5)
            self.assertTrue(app.alive(), "%s: the program died after %d events, exit %s"
                            % (what, sent, app.proc.poll()))
            self.assertLess(v.latency, 2.0, "%s: expected the GUI to answer within 2 s after "
                            "%d events, saw %.2f s" % (what, sent, v.latency))
            self.assertFieldsShown(v, what)
            states.append("%s (answered in %.0f ms)" % (v.summary(), v.latency * 1000))
        scenario.note("%s: %d events; states after each batch:\n    %s"
                      % (what, sent, "\n    ".join(states)))
        self.mouse_away()

        # Settle what the storm left: the box closed, then watch a moment.
        if app.view().warning:
            app.close_warning()
            app.wait_for(lambda v: v.warning is None, "%s: the box to close" % what)
        # A count changes the display within a second, but a count that ends
        # while we watch shows its full duration again, and an alarm's first
        # red may come up to 2 s after its start (the colour cycle carries on
        # from the last alarm): a look in the middle and 3.6 s in all tell
        # them apart.
        first = app.view()
        colours = app.watch_colours(1.3)
        middle = app.view()
        colours += app.watch_colours(2.3)
        last = app.view()
        self.assertFieldsShown(last, what)
        story = "%s then %s then %s, colours %s" % (
            first.summary(), middle.summary(), last.summary(), scenario.describe_runs(colours))
        if first.caption == "RUN" and last.caption == "RUN":
            self.assertEqual(first.time, last.time, "%s: RUN shown, so nothing may count; saw "
                             "%s" % (what, story))
        if first.caption == "STP" and last.caption == "STP":
            counting = first.time != middle.time or middle.time != last.time
            alarm = any(c == "red" for _, c in colours) and any(c == "plain" for _, c in colours)
            self.assertTrue(counting or alarm, "%s: STP shown, so it must count or flash; saw "
                            "%s" % (what, story))

        # And it still works from a known state.
        if last.caption == "STP":
            app.click("RUN")
            app.wait_for(lambda v: v.caption == "RUN", "%s: RUN after STP" % what)
        app.click("CLR")
        app.click("CLR")
        if app.view().top:
            app.click("TOP")
        app.wait_for(lambda v: v.time == "00:00:00" and not v.top,
                     "%s: a clear display after CLR" % what)
        app.click("RUN")  # acknowledges an alarm cleared by CLR, or warns
        if app.view().warning:
            app.close_warning()
            app.wait_for(lambda v: v.warning is None, "%s: the box to close" % what)
        self.run_to_alarm(app, ["1"])
        self.assertTrue(app.above(), "%s: the alarm after the storm should raise the window"
                        % what)

    def mouse_away(self):
        self.desk.x(["xdotool", "mousemove", str(self.desk.width - 1), str(self.desk.height - 1)])


if __name__ == "__main__":
    unittest.main()
