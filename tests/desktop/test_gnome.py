# SPDX-License-Identifier: MIT
"""The alarm under GNOME's window manager, mutter, and its relative metacity:
a minimised window comes back, above the others, and the program the user
types into keeps the keyboard."""

import unittest

import test_attention as attention


class OnTopChecks:
    def covered_comes_on_top(self):
        """Behind a focused window that covers it, the timer comes above it at the alarm."""
        for muted in (False, True):
            what = "covered by a focused window, Mute %s" % ("ticked" if muted else "clear")
            with self.row(what) as app:
                if muted:
                    app.click("Mute")
                    app.wait_for(lambda v: v.mute, "Mute ticked")
                other = self.count_down_elsewhere(app, ["4"], lambda app, other:
                                                  app.activate(other))
                stacking = self.desk.stacking()
                self.assertGreater(stacking.index(app.window), stacking.index(other),
                                   "%s: expected the timer %#x above the focused window, saw "
                                   "stacking %s" % (what, app.window, [hex(w) for w in stacking]))
                self.assertShownWithoutFocus(app, other, what)
                self.acknowledge(app)
                self.assertAttentionCleared(app, what)


class UnderMutter(OnTopChecks, attention.WhereverTheWindowIs):
    wm = "mutter"

    def test_mutter_minimised_window_comes_back_without_the_focus(self):
        self.minimised_comes_back()

    def test_mutter_alarm_puts_the_window_above_a_focused_one(self):
        self.covered_comes_on_top()


class UnderMetacity(attention.WhereverTheWindowIs):
    wm = "metacity"
    # It shows the window before it hears the request, and leaves a window in full view
    # unmarked; the urgency hint stays.
    marks_shown_window = False

    def test_metacity_minimised_window_comes_back_without_the_focus(self):
        self.minimised_comes_back()


if __name__ == "__main__":
    unittest.main()
