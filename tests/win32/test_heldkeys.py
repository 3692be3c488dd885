# SPDX-License-Identifier: MIT
"""Held keys with a fast repeat, as the desktop tests check them for the Linux
program: a key acts when it is let go, in the order keys are let go."""

import unittest

import winescenario
from test_windowfaults import HeldKeys


class HeldKeysUnderWine(HeldKeys, winescenario.WineCase):
    # Listed here, so that each is a test of its own (the held Enter is test_entry's).
    def test_held_digit_acts_when_let_go(self):
        super().test_held_digit_acts_when_let_go()

    def test_key_held_since_another_window_does_not_count(self):
        super().test_key_held_since_another_window_does_not_count()

    test_held_enter_opens_the_warning_once_and_closes_it = None


if __name__ == "__main__":
    unittest.main()
