# SPDX-License-Identifier: MIT
"""Faults and bad input: no sound server, a sound server that goes away and
comes back, and a storm of random keys and clicks."""

import time
import unittest

import winescenario
from harness.xsession import HarnessError
from harness.storm import batch, seeded


class NoSound(winescenario.WineCase):
    sound = False

    def test_alarm_without_a_sound_server_flashes_and_shows_no_error(self):
        app = self.launch()
        self.run_to_alarm(app, ["1"])
        self.assertFlashes(app.watch_colours(3.2), "alarm without a sound server")
        v = app.view()
        self.assertTrue(app.alive(), "expected the program to live on")
        self.assertEqual([], v.others(), "expected no window besides the timer (the tone "
                         "falls back to the bell), saw %s" % v.summary())
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "STP to acknowledge")
        app.close()
        self.assertEqual(0, app.wait_exit(10), "expected exit code 0")


class Faults(winescenario.WineCase):
    def test_sound_server_gone_and_back_during_the_alarm(self):
        app = self.launch()
        self.run_to_alarm(app, ["1"])
        app.wait_for(lambda v: app.colour() == "red", "the first red", timeout=4)
        self.desk.stop_sound()
        colours = app.watch_colours(2.5)
        self.assertTrue(app.alive(), "expected the program to outlive its sound server")
        self.assertIn("plain", [c for _, c in colours], "expected the flashing to go on")
        self.assertEqual([], app.view().others(), "expected no error box")
        self.desk.start_sound()
        # The next tone opens the device again.
        with self.desk.record() as rec:
            app.watch_colours(2.6)
            rec.stop(tail=0.2)
        self.assertTones(rec, "once the sound server is back", least=3)

    @staticmethod
    def take_focus_back(app):
        """The form gets the focus back from a warning box the last batch
        opened, even one that opens only as the form is being activated."""
        for attempt in range(5):
            try:
                # The box may also be closing already, from a Return of the batch.
                if app.view().warning:
                    app.close_warning(timeout=3)
                app.activate(timeout=3)
                return
            except HarnessError:
                if attempt == 4:
                    raise

    def test_storm_of_keys_and_clicks(self):
        def strays(v):
            return [w for w in v.others() if w["title"] != "Warning!"]

        rng, what = seeded()
        app = self.launch()
        sent = 0
        end = time.monotonic() + 8
        while time.monotonic() < end:
            self.take_focus_back(app)
            self.desk.x(batch(rng, app.window, 120, runs=0.02), timeout=60)
            sent += 120
            v = app.view(timeout=5)
            self.assertTrue(app.alive(), "%s: the program died after %d events" % (what, sent))
            self.assertLess(v.latency, 2.0, "%s: expected an answer within 2 s, saw %.2f s"
                            % (what, v.latency))
            self.assertFieldsShown(v, what)
            # A message box is visible a moment before it has its title.
            if strays(v):
                app.wait_for(lambda v: not strays(v),
                             "%s: no window but the warning box" % what, timeout=2)
        app.close()
        if app.view().warning:
            # A box still open keeps the window from closing; close it, then the window.
            app.close_warning()
            app.close()
        self.assertEqual(0, app.wait_exit(10), "%s: expected exit code 0 after %d events"
                         % (what, sent))


if __name__ == "__main__":
    unittest.main()
