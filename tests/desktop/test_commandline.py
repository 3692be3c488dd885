# SPDX-License-Identifier: MIT
"""A duration on the command line: the window opens counting from it."""

import unittest

from harness import commandlines, scenario


class CommandLine(scenario.DesktopCase):
    sound = False

    def test_window_opens_counting_from_the_duration(self):
        commandlines.check_counting(self)


if __name__ == "__main__":
    unittest.main()
