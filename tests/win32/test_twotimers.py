# SPDX-License-Identifier: MIT
"""Two timers at once under Wine: the second opens beside the first."""

import unittest

import winescenario
from harness import twotimers


class TwoTimers(winescenario.WineCase):
    sound = False

    def test_next_timers_open_beside_the_first(self):
        twotimers.check(self, (0, 0, self.desk.width, self.desk.height))


if __name__ == "__main__":
    unittest.main()
