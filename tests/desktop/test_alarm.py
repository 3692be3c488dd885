# SPDX-License-Identifier: MIT
"""A short run to its alarm: the layer, the focus, the flashing and the tone."""

import time
import unittest

from harness import scenario
from harness.desktop import RED


class Alarm(scenario.DesktopCase):
    def test_alarm_flashes_beeps_and_leaves_the_focus_alone(self):
        app = self.launch()
        place = (app.geometry(), app.frame())
        # Another application takes the focus before the end; the alarm must leave it there.
        # It and the recording are set up first: the countdown must still show 00:00:01
        # once the focus has moved.
        _, other = self.desk.other_window()
        rec = self.desk.record().start()
        app.type("2")
        app.wait_for(lambda v: v.time == "00:00:02", "00:00:02 typed")
        app.keys("Return")
        app.wait_for(lambda v: v.caption == "STP", "the countdown to start")
        app.activate(other)
        seen = self.run_to_alarm(app, start=lambda: None)

        self.assertIn("00:00:01", seen, "expected the display to count down, saw %s" % seen)
        self.assertNotIn("00:00:00", seen, "expected the end to show the duration, never "
                         "00:00:00; saw %s" % seen)
        v = app.view()
        self.assertShows(v, time="00:00:02", caption="STP", top=True, mute=False,
                         what="at the end")
        state = app.net_wm_state()
        self.assertIn("_NET_WM_STATE_ABOVE", state, "expected the above layer at the end, saw "
                      "_NET_WM_STATE %s" % sorted(state))
        self.assertEqual(place, (app.geometry(), app.frame()),
                         "expected the window not to move (client, frame)")
        self.assertEqual(other, self.desk.active_window(), "expected the other window to stay "
                         "active, saw %#x (timer %#x)" % (self.desk.active_window() or 0,
                                                          app.window))
        self.assertEqual(other, self.desk.focus_window(), "expected the keyboard focus to stay "
                         "with the other window, saw %#x" % (self.desk.focus_window() or 0))
        stacking = self.desk.stacking()
        self.assertGreater(stacking.index(app.window), stacking.index(other),
                           "expected the timer stacked above the other window, saw %s"
                           % [hex(w) for w in stacking])

        self.assertFlashes(app.watch_colours(4.6), "during the alarm", began=self.alarm_began)
        self.assertEqual(other, self.desk.active_window(), "the focus during the alarm")
        # Red is the whole client area: the labels and boxes too, not just the form.
        red = app.wait_colour("red", "red again", timeout=4)
        coverage = app.coverage(red, app.view(), RED)
        pale = {k: f for k, f in coverage.items() if f < 0.4}
        self.assertEqual({}, pale, "expected every widget mostly red (>= 40 %% of its pixels; "
                         "glyphs and indicators take the rest), saw %s" % coverage)

        app.click("RUN")
        v = app.wait_for(lambda v: v.caption == "RUN", "caption RUN after acknowledging")
        self.assertShows(v, time="00:00:02", top=True, what="after acknowledging")
        self.assertSteady(app.watch_colours(1.3), "plain", "after acknowledging")
        rec.stop(tail=0.5)
        self.assertTones(rec, "the alarm's recording", least=8)
        # Tones still coming every half second would leave at most 0.34 s of quiet at the
        # end; a loaded machine may end the recording up to a few tenths early.
        quiet = rec.seconds - rec.bursts()[-1].offset
        scenario.note("quiet after acknowledging: %.2f s" % quiet)
        self.assertGreater(quiet, 0.8, "expected no tone after acknowledging: the last burst "
                           "ended %.2f s before the recording did" % quiet)
        self.assertTrue(app.above(), "expected TOP to keep the window above after "
                        "acknowledging, saw %s" % sorted(app.net_wm_state()))

    def test_muted_alarm_flashes_in_silence_until_unmuted(self):
        self.muted_alarm_sounds_once_unmuted(self.launch())

    def test_clear_during_the_alarm_keeps_the_colour_and_run_acknowledges(self):
        for colour in ("red", "plain"):
            with self.subTest(colour):
                app = self.launch()
                self.run_to_alarm(app, ["1"])
                # Plain holds from the end until the first red, a second later, and red
                # for a second after that: CLR goes in early in the phase.
                if colour == "red":
                    app.wait_colour("red", "red coming up", timeout=5, fresh=True)
                app.click("CLR")
                app.wait_for(lambda v: v.time == "00:00:00", "00:00:00 after CLR")
                # CLR had taken effect by then; ticks never come early, so if that was
                # before the phase's end was due, CLR found its colour.
                phase_end = self.alarm_began[0] + (2 if colour == "red" else 1) * scenario.FLASH_S
                late = time.monotonic() - phase_end
                with self.desk.record() as rec:
                    app.type("5", "Return")
                    samples = app.watch_colours(2.3)
                    v = app.view()
                    rec.stop(tail=0.6)
                held = colour if late < 0 else samples[0][1]
                if late >= 0:
                    scenario.note("CLR at %s seen only %.2f s after the phase may have ended: "
                                  "only that a colour holds is checked" % (colour, late))
                self.assertIn(held, ("red", "plain"), "after CLR at %s" % colour)
                self.assertSteady(samples, held, "after CLR at %s" % colour)
                self.assertSilent(rec, "after CLR during the alarm")
                self.assertShows(v, time="00:00:00", what="keys after CLR during the alarm")
                self.assertIsNone(v.warning, "keys after CLR: saw %s" % v.summary())

                app.click("RUN")
                v = app.wait_for(lambda v: v.caption == "RUN" and app.colour() == "plain",
                                 "RUN to acknowledge: caption RUN and plain colour")
                self.assertNoWarning(app, 0.6, "RUN after CLR during the alarm")
                self.assertShows(app.view(), time="00:00:00", top=True, what="acknowledged")
                app.type("3")
                app.wait_for(lambda v: v.time == "00:00:03", "keys to work again")
                self.desk.stop(app.proc)


if __name__ == "__main__":
    unittest.main()
