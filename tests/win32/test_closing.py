# SPDX-License-Identifier: MIT
"""Closing the window, in any state, ends the program with exit code 0 and
silences the tone."""

import unittest

import winescenario


def by_wmctrl(app):
    app.close()


def by_alt_f4(app):
    app.activate()
    app.keys("alt+F4")


class Closing(winescenario.WineCase):
    def test_close_in_every_state_exits_zero(self):
        rows = [
            ("at rest", None, by_wmctrl),
            ("counting", ["1", "3", "0"], by_wmctrl),
            ("counting, by Alt+F4", ["1", "3", "0"], by_alt_f4),
            ("during the alarm", ["1"], by_wmctrl),
            ("during the alarm, by Alt+F4", ["1"], by_alt_f4),
        ]
        for tag, digits, close in rows:
            with self.subTest(tag):
                app = self.launch()
                if digits == ["1"]:
                    self.run_to_alarm(app, digits)
                elif digits:
                    self.start_countdown(app, digits)
                close(app)
                code = app.wait_exit(10)
                self.assertEqual(0, code, "%s: expected exit code 0 within 10 s, saw %s"
                                 % (tag, "a process still running" if code is None else code))
                if digits == ["1"]:
                    with self.desk.record() as rec:
                        rec.stop(tail=1.0)
                    self.assertSilent(rec, "%s: after closing" % tag)

    def test_close_with_the_warning_open_exits_zero(self):
        app = self.launch()
        app.type("Return")
        app.wait_for(lambda v: v.warning is not None, "the warning box")
        # The box holds the keyboard and its owner is disabled; closing the
        # box, then the window, is what a user can do.
        app.keys("Return")
        app.wait_for(lambda v: v.warning is None, "the box to close")
        app.close()
        self.assertEqual(0, app.wait_exit(10), "expected exit code 0 after closing")


if __name__ == "__main__":
    unittest.main()
