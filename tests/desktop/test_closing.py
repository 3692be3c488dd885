# SPDX-License-Identifier: MIT
"""Closing the window through the window manager, in any state, ends the
program cleanly: exit code 0, the tone stops, nothing stays behind."""

import os
import time
import unittest

from harness import audio, scenario
from harness.desktop import RATE, Recording


def by_wmctrl(app):
    app.close()


def by_alt_f4(app):
    app.activate()
    app.keys("alt+F4")


def by_windowclose(app):
    # Another client destroys the window outright (XDestroyWindow): no window
    # manager, no request to close.
    app.desk.x(["xdotool", "windowclose", str(app.window)])


class Closing(scenario.DesktopCase):
    def test_while_counting(self):
        self.check_closing("counting", [("wmctrl", by_wmctrl), ("alt+F4", by_alt_f4)])

    def test_during_the_alarm(self):
        self.check_closing("alarm", [("wmctrl", by_wmctrl), ("alt+F4", by_alt_f4)])

    def test_with_the_warning_open(self):
        # The box holds the keyboard, so only the window manager's close reaches the form.
        self.check_closing("warning", [("wmctrl", by_wmctrl)])

    def test_window_destroyed_by_another_client(self):
        for state in ("rest", "counting", "alarm", "warning"):
            self.check_closing(state, [("xdotool windowclose", by_windowclose)])

    def enter(self, app, state):
        if state == "rest":
            return
        if state == "counting":
            self.start_countdown(app, ["1", "3", "0"])
        elif state == "alarm":
            self.run_to_alarm(app, ["1"])
            app.wait_for(lambda v: app.colour() == "red", "the alarm flashing", timeout=4)
        else:
            app.type("Return")
            app.wait_for(lambda v: v.warning is not None, "the warning box")

    def check_closing(self, state, ways):
        for how, close in ways:
            tag = "%s, closed by %s" % (state, how)
            with self.subTest(tag):
                app = self.launch()
                with self.desk.record() as rec:
                    self.enter(app, state)
                    # Where the close falls in the recording, to within parec's latency.
                    closed_at = os.path.getsize(rec.path) / 2 / RATE - Recording.WARMUP
                    close(app)
                    code = app.wait_exit(10)
                    rec.stop(tail=1.2)
                self.assertEqual(0, code, "%s: expected exit code 0 within 10 s, saw %s; "
                                 "stderr %s" % (tag, code, app.stderr_lines()[-5:]))
                found = rec.bursts()
                scenario.note("%s: closed at %.2f s; %s" % (tag, closed_at, audio.describe(found)))
                if state != "alarm":
                    self.assertEqual([], [str(b) for b in found], "%s: expected no tone at all"
                                     % tag)
                else:
                    # A tick due while the close waits in the queue may still sound, and
                    # the close's place is known only to parec's latency: one tone after
                    # it can be the program's last, two mean it played on.
                    later = [str(b) for b in found if b.onset > closed_at + 0.15]
                    self.assertLessEqual(len(later), 1, "%s: expected no tone after the close "
                                         "at %.2f s but one already due, saw %s"
                                         % (tag, closed_at, later))
                    # The close may cut a tone short: only that there were tones counts here.
                    before = [b for b in found if b.onset <= closed_at + 0.15]
                    self.assertTrue(before, "%s: expected tones before the close, saw none "
                                    "(loudest sample %d)" % (tag, audio.loudest(rec.samples)))
                # Nothing of the program lives on (helpers carry its marker too).
                left = [p for p in app.leftovers() if not _wait_gone(p, 3)]
                self.assertEqual([], left, "%s: expected no process left behind" % tag)


def _wait_gone(pid, seconds):
    """True once pid is gone, False if it is still there after the given time."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not os.path.exists("/proc/%d" % pid):
            return True
        time.sleep(0.05)
    return False


if __name__ == "__main__":
    unittest.main()
