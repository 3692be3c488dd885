# SPDX-License-Identifier: MIT
"""The sound server failing around an alarm: the alarm goes on, the GUI stays
free, the tone comes back with a server, and the program does not chatter."""

import unittest

from harness import scenario


class SoundFaults(scenario.DesktopCase):
    def test_server_killed_during_the_alarm(self):
        app = self.launch()
        with self.desk.record() as rec:
            self.run_to_alarm(app, ["1"])
            printed = len(app.stderr_lines())
            self.watch_responsive(app, 1.7)
            rec.stop(tail=0)
        self.assertTones(rec, "before the server died", least=2)

        self.desk.stop_sound()
        colours = self.watch_responsive(app, 3.3)
        self.assertFlashes(colours, "with the server gone", began=self.alarm_began)
        self.assertTrue(app.alive(), "expected the program to survive the server, exit %s"
                        % app.proc.poll())

        self.desk.start_sound()
        with self.desk.record() as rec:
            self.watch_responsive(app, 3.0)
            rec.stop(tail=0)
        self.assertTones(rec, "with a new server", least=3)
        self.assertQuiet(app, printed, "ticks without a server and after")

    def test_server_started_during_the_alarm(self):
        self.desk.stop_sound()
        app = self.launch()
        self.run_to_alarm(app, ["1"])
        printed = len(app.stderr_lines())
        self.assertFlashes(self.watch_responsive(app, 3.3), "before any server",
                           began=self.alarm_began)

        self.desk.start_sound()
        with self.desk.record() as rec:
            self.watch_responsive(app, 3.0)
            rec.stop(tail=0)
        self.assertTones(rec, "once a server is there", least=3)
        self.assertQuiet(app, printed, "ticks before and after the server came")

    def test_server_absent_throughout(self):
        self.desk.stop_sound()
        app = self.launch(extra_env={"PULSE_SERVER": "unix:/nonexistent/corvana/native"})
        before = len(app.stderr_lines())
        self.run_to_alarm(app, ["1"])
        self.assertFlashes(self.watch_responsive(app, 4.3), "without a server",
                           began=self.alarm_began)
        # Eight ticks and more: a line a tick would show.
        self.assertQuiet(app, before, "an alarm without a server")
        self.assertTrue(app.alive(), "expected the program alive, exit code %s"
                        % app.proc.poll())
        app.click("RUN")
        v = app.wait_for(lambda v: v.caption == "RUN", "RUN to acknowledge")
        self.assertShows(v, time="00:00:01", top=True, what="acknowledged")
        self.assertSteady(app.watch_colours(1.2), "plain", "after acknowledging")


if __name__ == "__main__":
    unittest.main()
