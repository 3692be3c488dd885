# SPDX-License-Identifier: MIT
"""The program started under low limits of the process (open files, address
space), as `ulimit` or a service manager sets them: whatever cannot start, the
alarm goes on (the window red, the notification, the tone or else the bell),
and the line that says what could not start names the limit's error."""

import time
import unittest

from harness import scenario
from harness.desktop import TITLE, program, wait_until
from test_notification import FakeService

MiB = 1024 * 1024
# (what, prlimit's option, the error the program must name). The program holds
# about a dozen descriptors once its window shows: at 12 nothing more opens
# (GLib used to abort when the notification's thread found none), at 14 and 16
# the notification's thread starts but the tone's connection does not (libpulse
# then said "Connection refused"); a connection to the sound server maps four
# pools of 64 MiB, which 600 MiB leaves no room for (the tone failed unsaid).
LIMITS = [
    ("12 open files", "--nofile=12", "EMFILE"),
    ("14 open files", "--nofile=14", "EMFILE"),
    ("16 open files", "--nofile=16", "EMFILE"),
    ("600 MiB of address space", "--as=%d" % (600 * MiB), "ENOMEM"),
]
ALARM_S = 3.0


class Limits(scenario.DesktopCase):
    sound = True

    def test_the_alarm_goes_on_and_the_limit_is_named(self):
        with open(program(), "rb") as f:
            if b"__asan_init" in f.read():
                # Its shadow takes terabytes of address space before main, and UBSan's
                # type checks read memory through a pipe of their own, which a process out
                # of descriptors cannot open: they then call sound objects invalid.
                self.skipTest("the sanitizers' own needs exceed these limits")
        for what, limit, error in LIMITS:
            with self.subTest(what):
                service = FakeService(self.desk, ["actions", "body"])
                try:
                    self.check_limit(what, limit, error, service)
                finally:
                    # Gone with its row, so that the next row's takes the name.
                    service.proc.kill()
                    service.proc.wait()

    def check_limit(self, what, limit, error, service):
        bells = self.desk.bells()
        app = self.launch(args=("3",), ready=False, wrapper=("prlimit", limit, "--"))
        # Found through X alone: the screen-reader bridge may be one of what cannot start.
        app.window = app.find_window(TITLE, 20)
        self.assertIsNotNone(app.window, "%s: expected the window; alive=%s, stderr: %s"
                             % (what, app.alive(), app.stderr_lines()[-3:]))
        self.assertTrue(wait_until(lambda: app.geometry()[2:] == (280, 40), 5),
                        "%s: expected the window at its size" % what)
        app.plain = app.shot().dominant()
        with self.desk.record() as rec:
            self.assertTrue(wait_until(lambda: not app.alive() or app.colour() == "red", 8),
                            "%s: expected the alarm's red" % what)
            self.assertTrue(app.alive(), "%s: expected the program alive at the alarm, exit "
                            "%s; stderr: %s" % (what, app.proc.poll(), app.stderr_lines()[-3:]))
            rang = bells()
            time.sleep(ALARM_S)
            rec.stop(tail=0)
        self.assertTrue(app.alive(), "%s: expected the program alive %.0f s into the alarm, "
                        "exit %s; stderr: %s" % (what, ALARM_S, app.proc.poll(),
                                                 app.stderr_lines()[-3:]))
        app.wait_colour("red", "%s: still red now and then" % what, timeout=3)
        lines = app.stderr_lines()
        said = [line for line in lines if error in line]
        self.assertTrue(said, "%s: expected a line naming %s, saw %s" % (what, error, lines))

        notified = service.calls("Notify")
        unsaid = [line for line in lines if "notification cannot start" in line]
        self.assertTrue(notified or any(error in line for line in unsaid),
                        "%s: expected the notification, or a line naming %s for it; saw "
                        "%s" % (what, error, lines))
        tones = [b for b in rec.bursts() if b.onset > 0.01 and b.offset < rec.seconds - 0.01]
        if len(tones) < 3:
            failed = [line for line in lines if "Cannot play the alarm tone" in line]
            self.assertTrue(failed and error in failed[0], "%s: expected the tone, or a "
                            "line naming %s for it; saw %s" % (what, error, lines))
            heard = bells() - rang
            # A ring a tick (two a second) stands in for the tone.
            self.assertGreaterEqual(heard, 4, "%s: expected the bell for each missing tone, "
                                    "heard %d in %.0f s" % (what, heard, ALARM_S))
        scenario.note("%s: %d tones, %d bells, notified %s; said %s"
                      % (what, len(tones), bells() - rang, bool(notified), said))
        app.close()
        self.assertEqual(0, app.wait_exit(10), "%s: expected a close to end the program, "
                         "exit 0" % what)


if __name__ == "__main__":
    unittest.main()
