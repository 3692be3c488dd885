# SPDX-License-Identifier: MIT
"""Shared ground of the desktop scenarios: a fresh desktop per test, and the
few steps most of them take (type a time, run to the alarm)."""

import os
import sys
import time
import unittest

from . import audio, pixels
from .desktop import Desktop, changes, describe_runs, runs, sample
from .storm import FIELD

FREQUENCY = 1000.0
TONE_S = 0.165
BEEP_S = 0.5
FLASH_S = 1.0
# How far off its beat a tone or a change of colour may come before a user would
# hear or see the alarm stumble. The exact figures are the benchmark's; a shared,
# loaded machine starts a tone late now and then, and a screenshot is only known to
# fall somewhere in the run of its import.
TONE_SLACK_S = 0.15
FLASH_SLACK_S = 0.3
# A GUI thread waiting on the sound server would stall for its connect timeout (2 s).
SLOWEST_ANSWER_S = 1.5


def race_rounds(n):
    """How often to repeat a round that catches a window manager's race: n,
    but once in the sanitized build, which is there for the program's code
    and takes the same path each round."""
    return 1 if os.environ.get("CORVANA_SANITIZED") else n


def note(text):
    """Measured figures, for a reader who asks for them (CORVANA_DESKTOP_VERBOSE=1)."""
    if os.environ.get("CORVANA_DESKTOP_VERBOSE"):
        sys.stderr.write("\n  %s\n" % text)


def beat_slack(events, period, start=None):
    """How close events (k, earliest, latest) come to one beat: the least s such that
    every event k lies within s of g + k * period for one g (within start, the
    (earliest, latest) of beat 0, if given)."""
    late = max(a - k * period for k, a, _ in events)
    early = min(b - k * period for k, _, b in events)
    need = max(0.0, (late - early) / 2)
    if start:
        need = max(need, late - start[1], start[0] - early)
    return need


def change_beats(samples, k0, period, slack):
    """The beat of each change of colour in samples (as pixels.changes finds them),
    counted from k0 at the first.

    Consecutive changes are consecutive beats while the shots from one to the next
    follow each other within a period, close enough to see every change. A wider
    gap, a screenshot that a loaded machine took late, can hide a whole phase: a
    change after one may be an odd number of beats on (the colours alternate), as
    its time says, provided every beat skipped falls within such a gap (to within
    slack, on the beat of the change before); a beat the shots watched is never
    skipped."""
    def end(s):
        return getattr(s, "end", s[0])

    pairs = list(zip(samples, samples[1:]))
    spans = [(before[0], end(after)) for before, after in pairs]
    beats, last = [], None
    for i, (before, after) in enumerate(pairs):
        if before[1] == after[1]:
            continue
        a, b = spans[i]
        if last is None:
            k = k0
        else:
            j, mid = last
            gaps = [(x, y) for x, y in spans[j:i + 1] if y - x > period]
            n = max(1, 2 * round(((a + b) / 2 - mid) / period / 2 - 0.5) + 1) if gaps else 1
            hidden = [mid + m * period for m in range(1, n)]
            if not all(any(x - slack <= h <= y + slack for x, y in gaps)
                       for h in hidden):
                n = 1
            k += n
        beats.append(k)
        last = (i, (a + b) / 2)
    return beats


class DesktopCase(unittest.TestCase):
    sound = True
    size = (1280, 800)
    wm = "openbox"

    def setUp(self):
        self.desk = self.open_desktop(*self.size, sound=self.sound)

    def run(self, result=None):
        # The screenshots set aside are written out only for a test that failed.
        if result is None:
            return super().run(result)
        before = len(result.failures) + len(result.errors)
        try:
            return super().run(result)
        finally:
            if len(result.failures) + len(result.errors) > before:
                pixels.keep_shots()
            pixels.forget_shots()

    def open_desktop(self, width, height, sound):
        return self.enterContext(Desktop(sound=sound, width=width, height=height, wm=self.wm))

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

    def assertFieldsShown(self, view, what):
        """Whatever came before: three fields of two or three digits, and RUN or STP."""
        fields = view.fields
        self.assertEqual(3, len(fields), "%s: expected three fields, saw %s"
                         % (what, view.labels()))
        for f in fields:
            self.assertRegex(f or "", FIELD, "%s: expected 2-3 digit fields, saw %s"
                             % (what, fields))
        self.assertIn(view.caption, ("RUN", "STP"), "%s: caption %r" % (what, view.caption))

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
        """Starts a short countdown and waits for its end; returns the times seen.

        Sets self.alarm_began to (earliest, latest) on time.monotonic(): the alarm
        began after the last reading that showed none was asked for, and before the
        first that showed it came back."""
        seen = []
        # Started elsewhere, the run may have ended already.
        asked = float("-inf") if start else time.monotonic()
        if start is None:
            self.start_countdown(app, digits)
        else:
            start()
        deadline = time.monotonic() + 10
        while True:
            before, asked = asked, time.monotonic()
            v = app.view()
            if v.found and (not seen or seen[-1] != v.time):
                seen.append(v.time)
            if v.found and v.top and v.caption == "STP":
                self.alarm_began = (before, time.monotonic())
                return seen
            if time.monotonic() >= deadline:
                raise AssertionError("waited 10 s for the alarm (TOP ticked, caption STP); "
                                     "last saw: %s" % v.summary())
            time.sleep(0.03)

    def held_enter_opens_one_warning(self, app, tries):
        """Enter held at the zero warning: one box on the press, closed by the next hold,
        the repeats and releases of either opening no other."""
        on, delay, rate = self.desk.autorepeat()
        self.assertTrue(on, "expected the X server to repeat held keys (xset q)")
        # Well past the delay, so that the key repeats many times.
        held = delay / 1000 + 0.7
        app.activate()
        for attempt in range(tries):
            what = "Enter held %.1f s, %d repeats a second (try %d)" % (held, rate, attempt)
            app.hold("Return", held)
            app.wait_for(lambda v: v.warning is not None, "the warning box after " + what)
            self.assertEqual(1, len(app.windows_named("Warning!")),
                             "expected one warning box after %s" % what)
            # Its repeats now reach the window after the box closed on its press.
            app.hold("Return", held)
            app.wait_for(lambda v: v.warning is None, "the box to close on " + what)
            self.assertNoWarning(app, 0.8, "after %s on the box" % what)
            self.assertShows(app.view(), time="00:00:00", caption="RUN", top=False,
                             what="after " + what)

    def muted_alarm_sounds_once_unmuted(self, app):
        """Mute ticked before the end: the alarm flashes in silence, and its tone comes
        once Mute is cleared."""
        app.click("Mute")
        app.wait_for(lambda v: v.mute, "Mute ticked")
        rec = self.desk.record().start()
        self.run_to_alarm(app, ["1"])
        self.assertFlashes(app.watch_colours(3.2), "muted alarm", began=self.alarm_began)
        rec.stop(tail=0.1)
        self.assertSilent(rec, "the muted alarm")

        app.click("Mute")
        app.wait_for(lambda v: not v.mute, "Mute cleared during the alarm")
        with self.desk.record() as rec:
            time.sleep(2.2)
            rec.stop(tail=0)
        self.assertTones(rec, "the alarm once unmuted", least=3)

    def watch_responsive(self, app, seconds, slowest=SLOWEST_ANSWER_S):
        """Screenshots and accessibility queries in turn; fails if a query lags.

        Returns the colours seen, as App.watch_colours does."""
        colours, latencies = [], []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            shot = app.shot()
            colours.append(sample(shot, app.plain))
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

    def assertFlashes(self, samples, what, began=None):
        """Red and plain alternate, each shot wholly one or the other, the colour
        changing on a one-second beat.

        began: (earliest, latest) of the start of the program's first alarm
        (run_to_alarm's alarm_began; the cycle carries on from one alarm to the next):
        the first red then has to come a second after it, on the same beat."""
        story = describe_runs(samples)
        note("%s: %d shots: %s" % (what, len(samples), story))
        mixed = [t for t, c in samples if c == "mixed"]
        self.assertEqual([], mixed, "%s: expected every shot wholly red or plain, saw %s"
                         % (what, story))
        colours = [c for c, _, _ in runs(samples)]
        self.assertGreaterEqual(len(colours), 3, "%s: expected red and plain in turn "
                                "(at least 3 runs), saw %s" % (what, story))
        self.assertIn("red", colours, "%s: expected red, saw %s" % (what, story))
        # Changes to red fall on the odd beats after the start, to plain on the even ones.
        found = changes(samples)
        k0 = 0
        if began:
            colour, a, b = found[0]
            odd = int(colour == "red")
            beats = ((a + b) / 2 - began[1]) / FLASH_S
            k0 = max(2 - odd, 2 * round((beats - odd) / 2) + odd)
        counted = change_beats(samples, k0, FLASH_S, FLASH_SLACK_S)
        events = [(k, a, b) for k, (_, a, b) in zip(counted, found)]
        t0 = samples[0][0]
        beat = ", ".join("%s %.2f-%.2f s" % (c, a - t0, b - t0) for c, a, b in found)
        # The start is seen between two readings; only the changes can come late.
        slack = beat_slack(events, FLASH_S, began)
        blur = max(b - a for _, a, b in found) / 2
        note("%s: changes %s (each placed to +-%.0f ms), on a %.0f s beat to within %.0f ms"
             % (what, beat, blur * 1000, FLASH_S, slack * 1000))
        self.assertLessEqual(slack, FLASH_SLACK_S, "%s: expected the colour to change every "
                             "%.0f s%s, each change within %.2f s of the beat; saw changes %s "
                             "in %s" % (what, FLASH_S, ", red first a second after the start"
                                        if began else "", FLASH_SLACK_S, beat, story))

    def assertSteady(self, samples, colour, what):
        story = describe_runs(samples)
        self.assertEqual([colour], [c for c, _, _ in runs(samples)],
                         "%s: expected only %s, saw %s" % (what, colour, story))

    def assertToneBursts(self, rec, what, least, found=None, pitch=0.02):
        """At least `least` whole bursts, each the tone: its pitch and its length.

        found: the bursts in the recording, when not found by rec.bursts().
        pitch: how far the measured frequency may be off, as a fraction."""
        found = rec.bursts() if found is None else found
        story = audio.describe(found)
        note("%s: %.2f s recorded, %s" % (what, rec.seconds, story))
        # A burst cut by the recording's start or end says nothing of its length.
        whole = [b for b in found if b.onset > 0.01 and b.offset < rec.seconds - 0.01]
        self.assertGreaterEqual(len(whole), least, "%s: expected at least %d tone bursts, "
                                "saw %s" % (what, least, story))
        for b in whole:
            self.assertAlmostEqual(FREQUENCY, b.frequency, delta=FREQUENCY * pitch,
                                   msg="%s: expected %.0f Hz +-%.0f %%, saw %s in %s"
                                   % (what, FREQUENCY, pitch * 100, b, story))
            self.assertAlmostEqual(TONE_S, b.length, delta=0.015,
                                   msg="%s: expected %.0f ms +-15 ms, saw %s in %s"
                                   % (what, TONE_S * 1000, b, story))
        return whole

    def assertTones(self, rec, what, least):
        """The alarm's tones: bursts of the tone, one on every half-second beat."""
        whole = self.assertToneBursts(rec, what, least)
        # Onsets are on the recording's sample clock, exact; consecutive bursts are
        # consecutive beats, so a missing tone or one too many is off the beat.
        events = [(k, b.onset, b.onset) for k, b in enumerate(whole)]
        spacing = ["%.0f" % ((b.onset - a.onset) * 1000) for a, b in zip(whole, whole[1:])]
        mean = (whole[-1].onset - whole[0].onset) / max(1, len(whole) - 1)
        slack = beat_slack(events, BEEP_S)
        note("%s: onsets %s ms apart, %.1f ms on average, on the beat to within %.0f ms"
             % (what, ", ".join(spacing), mean * 1000, slack * 1000))
        self.assertLessEqual(slack, TONE_SLACK_S, "%s: expected a tone every %.0f ms, each "
                             "within %.0f ms of the beat; saw onsets %s ms apart in %s" % (
                                 what, BEEP_S * 1000, TONE_SLACK_S * 1000, ", ".join(spacing),
                                 audio.describe(whole)))
        return whole

    def assertSilent(self, rec, what):
        found = rec.bursts()
        self.assertEqual([], found, "%s: expected silence (loudest sample %d), saw %s"
                         % (what, audio.loudest(rec.samples), audio.describe(found)))
