# SPDX-License-Identifier: MIT
"""Two timers at once (tea and laundry): the second opens beside the first."""

import unittest

from harness import scenario, twotimers


class TwoTimers(scenario.DesktopCase):
    sound = False

    def test_next_timers_open_beside_the_first(self):
        twotimers.check(self, (0, 0, self.desk.width, self.desk.height))


if __name__ == "__main__":
    unittest.main()
