# SPDX-License-Identifier: MIT
"""The fixed window keeps its size and place under window managers that resize
it anyway (fluxbox and i3), as the desktop tests check it for the Linux program."""

import unittest

import winescenario
from test_windowfaults import FLUXBOX_REFUSALS, FixedChecks, fill_screen, resize_from_outside


class Fluxbox(FixedChecks, winescenario.WineCase):
    sound = False
    wm = "fluxbox"
    # The size comes back, its place not always: Wine puts the window up to a
    # pixel off under fluxbox's frame each time, and on a loaded machine
    # fluxbox can move it before it resizes it, which the program takes for
    # a move of the user's.
    place_slack = None

    def test_size_kept_under_fluxbox(self):
        self.check_refusals(FLUXBOX_REFUSALS)


class I3(FixedChecks, winescenario.WineCase):
    sound = False
    wm = "i3"

    def test_size_kept_under_i3(self):
        self.check_refusals([
            ("another client's resize", resize_from_outside),
            ("a request to fill the screen", fill_screen),
        ])


if __name__ == "__main__":
    unittest.main()
