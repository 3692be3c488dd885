# SPDX-License-Identifier: MIT
"""A short run to its alarm under Wine: the layer, the flashing, the tone at
the null sink, and STP, CLR and Mute during the alarm."""

import time
import unittest

import numpy as np

import winescenario
from harness.desktop import RED


def red_share(app, view):
    """Share of red pixels in each control's rectangle, from one screenshot."""
    shot = app.shot()
    cx, cy, cw, ch = view.data["client"]
    out = {}
    for c in view.data["controls"]:
        x, y, w, h = c["rect"]
        region = shot.pixels[max(0, y - cy):min(ch, y - cy + h), max(0, x - cx):min(cw, x - cx + w)]
        match = np.all(region == np.array(RED, dtype=np.uint8), axis=2)
        out[c["name"]] = round(float(match.mean()), 2)
    return out


class Alarm(winescenario.WineCase):
    def test_alarm_flashes_beeps_until_stp(self):
        app = self.launch()
        place = (app.geometry(), app.frame())
        rec = self.desk.record().start()
        seen = self.run_to_alarm(app, ["2"])
        self.assertIn("00:00:01", seen, "expected the display to count down, saw %s" % seen)
        self.assertNotIn("00:00:00", seen, "expected the end to show the duration, saw %s"
                         % seen)
        v = app.view()
        self.assertShows(v, time="00:00:02", caption="STP", top=True, mute=False,
                         what="at the end")
        self.assertTrue(app.above(), "expected the above layer at the end, saw _NET_WM_STATE "
                        "%s" % sorted(app.net_wm_state()))
        self.assertTrue(v.data["topmost"], "expected WS_EX_TOPMOST at the end")
        self.assertEqual(place, (app.geometry(), app.frame()), "expected the window not to move")

        colours = app.watch_colours(4.6)
        self.assertFlashes(colours, "during the alarm", began=self.alarm_began)
        # Red is the whole client area: the labels, buttons and boxes too.
        app.wait_for(lambda v: app.colour() == "red", "red again", timeout=3)
        coverage = red_share(app, app.view())
        pale = {k: f for k, f in coverage.items() if f < 0.4}
        self.assertEqual({}, pale, "expected every control mostly red (>= 40 %% of its "
                         "pixels; glyphs and the boxes' squares take the rest), saw %s"
                         % coverage)

        app.click("RUN")
        v = app.wait_for(lambda v: v.caption == "RUN", "caption RUN after STP")
        self.assertShows(v, time="00:00:02", top=True, what="after acknowledging")
        self.assertSteady(app.watch_colours(1.3), "plain", "after acknowledging")
        rec.stop(tail=0.2)
        whole = self.assertTones(rec, "the alarm's recording", least=7)
        quiet = rec.seconds - whole[-1].offset
        self.assertGreater(quiet, 1.2, "expected no tone after STP: the last burst ended "
                           "%.2f s before the recording did" % quiet)
        self.assertTrue(app.above(), "expected TOP to keep the window above after STP")

    def test_beeping_makes_no_window_after_window(self):
        # Wine's waveOut runs a device thread with a message-only window of
        # class "Message" while a device is open: the program's one device
        # makes one for the whole alarm, where a device opened and closed for
        # each tone made one for each. Without a sound server there is no
        # device to open, and each try at one started that thread again, with
        # a window, every few tones.
        for what, sound, most in (("with a sound server", True, 1),
                                  ("without a sound server", False, 0)):
            with self.subTest(what):
                desk = self.desk if sound else self.open_desktop(*self.size, sound=False)
                app = desk.launch()
                before = {w["handle"] for w in app.view().data["hidden"]}
                rec = desk.record().start() if sound else None
                self.run_to_alarm(app, ["1"])
                made = {}
                end = time.monotonic() + 4.2
                while time.monotonic() < end:
                    for w in app.view().data["hidden"]:
                        if w["handle"] not in before:
                            made.setdefault(w["handle"], w["class"])
                    time.sleep(0.1)
                if rec:
                    rec.stop(tail=0.2)
                    self.assertTones(rec, "the alarm's recording", least=6)
                self.assertLessEqual(len(made), most, "expected at most %d windows made in 4 s "
                                     "of the alarm, saw %d: %s"
                                     % (most, len(made), sorted(made.values())))
                self.assertEqual([], app.view().others(), "expected no window shown beside "
                                 "the timer")

    def test_muted_alarm_flashes_in_silence_until_unmuted(self):
        self.muted_alarm_sounds_once_unmuted(self.launch())

    def test_clear_during_the_alarm_keeps_the_colour_and_run_acknowledges(self):
        app = self.launch()
        self.run_to_alarm(app, ["1"])
        app.wait_for(lambda v: app.colour() == "red", "the first red", timeout=4)
        app.click("CLR")
        app.wait_for(lambda v: v.time == "00:00:00", "00:00:00 after CLR")
        with self.desk.record() as rec:
            app.type("5", "Return")
            samples = app.watch_colours(2.3)
            v = app.view()
            rec.stop(tail=0.6)
        self.assertSteady(samples, "red", "after CLR at red")
        self.assertSilent(rec, "after CLR during the alarm")
        self.assertShows(v, time="00:00:00", caption="RUN",
                         what="keys after CLR during the alarm")
        self.assertIsNone(v.warning, "keys after CLR: saw %s" % v.summary())

        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN" and app.colour() == "plain",
                     "RUN to acknowledge: caption RUN and plain colour")
        self.assertNoWarning(app, 0.6, "RUN after CLR during the alarm")
        self.assertShows(app.view(), time="00:00:00", top=True, what="acknowledged")
        app.type("3")
        app.wait_for(lambda v: v.time == "00:00:03", "keys to work again")
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "STP", "a new run after the alarm")


if __name__ == "__main__":
    unittest.main()
