# SPDX-License-Identifier: MIT
"""The Windows program's answers to its command line, the same table as the
Linux program's, and its window counting from a duration given there."""

import os
import unittest

import winedesk
import winescenario
from harness import commandlines


class CommandLine(winescenario.WineCase):
    sound = False

    def test_answers_to_command_lines(self):
        # Run from a terminal under Wine, the program's standard handles are
        # the terminal's pipes: what a prompt's redirection gives on Windows.
        commandlines.check(self, "windows", [winedesk.loader(), winedesk.exe("CORVANA_TIMER_EXE")],
                           self.desk.env, os.environ["CORVANA_VERSION"])
        self.assertEqual([], self.desk.x(["xdotool", "search", "--name", "Corvana Timer"],
                                         check=False).split(),
                         "expected no window after any of them")

    def test_window_opens_counting_from_the_duration(self):
        commandlines.check_counting(self)


if __name__ == "__main__":
    unittest.main()
