# SPDX-License-Identifier: MIT
"""Shared ground of the desktop scenarios: a fresh desktop per test, and the
few steps most of them take (type a time, run to the alarm)."""

import os
import sys
import time
import unittest

import audio
from desktop import Desktop, classify, describe_runs, runs

FREQUENCY = 1000.0
TONE_S = 0.165
BEEP_S = 0.5


def note(text):
    """Measured figures, for a reader who asks for them (CORVANA_DESKTOP_VERBOSE=1)."""
    if os.environ.get("CORVANA_DESKTOP_VERBOSE"):
        sys.stderr.write("\n  %s\n" % text)


class DesktopCase(unittest.TestCase):
    sound = True
    size = (1280, 800)

    def setUp(self):
        self.desk = self.open_desktop(*self.size, sound=self.sound)

    def open_desktop(self, width, height, sound):
        return self.enterContext(Desktop(sound=sound, width=width, height=height))

    def launch(self, **kw):
        return self.desk.launch(**kw)

    # -- states -----------------------------------------------------------

    def assertShows(self, view, time=None, caption=None, top=None, mute=None, what=""):
        """Compares the parts given with what the widgets show, all at once."""
        want, saw = {}, {}
        for key, value in (("time", time), ("caption", caption), ("TOP", top),
                           ("Mute", mute)):
            if value is None:
                continue
            want[key] = value
            saw[key] = {"time": view.time, "caption": view.caption, "TOP": view.top,
                        "Mute": view.mute}[key]
        self.assertEqual(want, saw, "%s: expected %s, saw %s" % (what or "display", want,
                                                                 view.summary()))

    def assertNoWarning(self, app, seconds, what):
        """The warning box stays away for a while (polled, not slept through)."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            v = app.view()
            self.assertIsNone(v.warning, "%s: expected no warning box, saw %s"
                              % (what, v.summary()))
            self.assertEqual([], app.windows_named("Warning!"),
                             "%s: expected no X window titled Warning!" % what)
            time.sleep(0.1)

    # -- steps ------------------------------------------------------------

    def start_countdown(self, app, digits):
        """Types the digits and Return; returns the time shown before Return."""
        app.type(*digits)
        shown = app.wait_for(lambda v: v.time != "00:00:00", "the digits %s shown" % (digits,))
        app.keys("Return")
        app.wait_for(lambda v: v.caption == "STP", "the countdown to start (caption STP)")
        return shown.time

    def run_to_alarm(self, app, digits=("2",), start=None):
        """Starts a short countdown and waits for its end; returns the times seen."""
        seen = []
        if start is None:
            self.start_countdown(app, digits)
        else:
            start()

        def ended(v):
            if not seen or seen[-1] != v.time:
                seen.append(v.time)
            return v.top and v.caption == "STP"

        app.wait_for(ended, "the alarm (TOP ticked, caption STP)", timeout=10)
        return seen

    def watch_responsive(self, app, seconds, slowest=1.0):
        """Screenshots and accessibility queries in turn; fails if a query lags.

        Returns the colours seen, as App.watch_colours does."""
        colours, latencies = [], []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            shot = app.shot()
            colours.append((shot.t, classify(shot, app.plain)))
            v = app.view(timeout=slowest * 5)
            self.assertTrue(v.found, "expected the program on the accessibility bus, alive=%s"
                            % app.alive())
            latencies.append(v.latency)
            time.sleep(0.05)
        note("accessibility answers: %d, slowest %.0f ms, median %.0f ms"
             % (len(latencies), max(latencies) * 1000,
                sorted(latencies)[len(latencies) // 2] * 1000))
        self.assertLess(max(latencies), slowest, "expected every accessibility query answered "
                        "within %.1f s (GUI thread free), saw %s"
                        % (slowest, ["%.2f" % x for x in latencies]))
        return colours

    def assertQuiet(self, app, before, what, most=2):
        """The program printed at most a couple of lines since `before` lines."""
        lines = app.stderr_lines()
        new = lines[before:]
        self.assertLessEqual(len(new), most, "%s: expected at most %d lines on stderr, saw "
                             "%d: %s" % (what, most, len(new), new[:8]))

    # -- pixels and sound -------------------------------------------------

    def assertFlashes(self, samples, what):
        """Red and plain alternate, each shot wholly one or the other."""
        story = describe_runs(samples)
        note("%s: %d shots: %s" % (what, len(samples), story))
        mixed = [t for t, c in samples if c == "mixed"]
        self.assertEqual([], mixed, "%s: expected every shot wholly red or plain, saw %s"
                         % (what, story))
        colours = [c for c, _, _ in runs(samples)]
        self.assertGreaterEqual(len(colours), 3, "%s: expected red and plain in turn "
                                "(at least 3 runs), saw %s" % (what, story))
        self.assertIn("red", colours, "%s: expected red, saw %s" % (what, story))
        # Each colour holds for about a second; the inner runs are whole.
        for c, a, b in runs(samples)[1:-1]:
            self.assertTrue(0.5 <= b - a <= 1.6, "%s: expected each colour to hold about "
                            "1 s, saw a %s run of %.2f s in %s" % (what, c, b - a, story))

    def assertSteady(self, samples, colour, what):
        story = describe_runs(samples)
        self.assertEqual([colour], [c for c, _, _ in runs(samples)],
                         "%s: expected only %s, saw %s" % (what, colour, story))

    def assertTones(self, rec, what, least):
        found = rec.bursts()
        story = audio.describe(found)
        note("%s: %.2f s recorded, %s" % (what, rec.seconds, story))
        # A burst cut by the recording's start or end says nothing of its length.
        whole = [b for b in found if b.onset > 0.01 and b.offset < rec.seconds - 0.01]
        self.assertGreaterEqual(len(whole), least, "%s: expected at least %d tone bursts, "
                                "saw %s" % (what, least, story))
        for b in whole:
            self.assertAlmostEqual(FREQUENCY, b.frequency, delta=FREQUENCY * 0.02,
                                   msg="%s: expected %.0f Hz +-2 %%, saw %s in %s"
                                   % (what, FREQUENCY, b, story))
            self.assertAlmostEqual(TONE_S, b.length, delta=0.015,
                                   msg="%s: expected %.0f ms +-15 ms, saw %s in %s"
                                   % (what, TONE_S * 1000, b, story))
        # One late timer shot moves one onset; the mean spacing stays true, so it is
        # held tight and each single spacing loose.
        for a, b in zip(whole, whole[1:]):
            self.assertAlmostEqual(BEEP_S, b.onset - a.onset, delta=0.06,
                                   msg="%s: expected bursts %.0f ms apart, saw %s then %s "
                                   "in %s" % (what, BEEP_S * 1000, a, b, story))
        if len(whole) >= 3:
            mean = (whole[-1].onset - whole[0].onset) / (len(whole) - 1)
            self.assertAlmostEqual(BEEP_S, mean, delta=0.01,
                                   msg="%s: expected bursts %.0f ms apart on average, saw "
                                   "%.1f ms in %s" % (what, BEEP_S * 1000, mean * 1000, story))
        return whole

    def assertSilent(self, rec, what):
        found = rec.bursts()
        self.assertEqual([], found, "%s: expected silence (loudest sample %d), saw %s"
                         % (what, audio.loudest(rec.samples), audio.describe(found)))
