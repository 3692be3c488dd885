# SPDX-License-Identifier: MIT
"""Without a sound server the alarm still flashes and the program stays up."""

import unittest

import scenario


class NoSound(scenario.DesktopCase):
    sound = False

    def test_alarm_without_sound_server(self):
        app = self.launch(extra_env={"PULSE_SERVER": "unix:/nonexistent/corvana/native"})
        self.run_to_alarm(app, ["1"])
        self.assertFlashes(app.watch_colours(3.3), "alarm without a sound server")
        self.assertTrue(app.alive(), "expected the program alive, exit code %s"
                        % app.proc.poll())
        app.click("RUN")
        v = app.wait_for(lambda v: v.caption == "RUN", "RUN to acknowledge")
        self.assertShows(v, time="00:00:01", top=True, what="acknowledged")
        self.assertSteady(app.watch_colours(1.2), "plain", "after acknowledging")


if __name__ == "__main__":
    unittest.main()
