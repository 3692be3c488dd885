# SPDX-License-Identifier: MIT
"""The alarm and the fixed window under awesome, a tiling window manager with
workspaces (tags) of its own: the program the user types into keeps the
keyboard, the window goes back to one workspace, and it keeps its size."""

import unittest

from harness import scenario
import test_attention as attention
import test_windowfaults as windowfaults

# The focus was lost in 2 of 5 alarms (Mute ticked): one round rarely shows it.
ROUNDS = scenario.race_rounds(4)


class Attention(attention.WhereverTheWindowIs):
    wm = "awesome"

    def minimise(self, app, other):
        super().minimise(app, other)
        # The pointer rests where the user last clicked the timer (Mute), where the
        # window comes back; awesome's focus follows the mouse.
        x, y, _, _ = self.place
        self.desk.x(["xdotool", "mousemove", str(x + 240), str(y + 28)])

    def test_awesome_minimised_window_comes_back_without_the_focus(self):
        self.minimised_comes_back(rounds=ROUNDS)

    def test_awesome_alarm_on_another_workspace_shows_on_the_users(self):
        self.shows_on_the_users_workspace()

    def test_awesome_busy_at_the_alarm_gives_the_window_no_focus(self):
        self.shows_from_another_workspace_with_the_window_manager_busy()


class Fixed(windowfaults.FixedCase):
    wm = "awesome"

    def test_size_kept_under_awesome(self):
        self.check_refusals([
            ("a request to maximise", windowfaults.maximise),
            ("a request to fill the screen", windowfaults.fill_screen),
            ("another client's resize", windowfaults.resize_from_outside),
        ])


if __name__ == "__main__":
    unittest.main()
