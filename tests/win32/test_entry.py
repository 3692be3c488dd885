# SPDX-License-Identifier: MIT
"""Typing a time, starting and stopping it, and the warning for a zero time,
through X key and mouse events as Wine turns them into Windows messages."""

import unittest

import numpy as np

import winescenario
from harness.desktop import WARNING_TEXT, WARNING_TITLE


def ink_runs(shot, view, rect, background):
    """The runs of columns (first, last) of a rectangle of the screen, from
    its left edge, that hold anything but the background: one per glyph."""
    cx, cy, _, _ = view.data["client"]
    x, y, w, h = rect
    region = shot.pixels[y - cy:y - cy + h, x - cx:x - cx + w].astype(int)
    ink = (np.abs(region - np.array(background)).sum(axis=2) > 120).any(axis=0)
    runs, start = [], None
    for i, on in enumerate(list(ink) + [False]):
        if on and start is None:
            start = i
        elif not on and start is not None:
            runs.append((start, i - 1))
            start = None
    return runs


class Entry(winescenario.WineCase):
    sound = False

    def test_digits_shift_in_from_the_right(self):
        rows = [
            # tag, keys, shown
            ("one-three-zero", ["1", "3", "0"], "00:01:30"),
            ("seven digits", ["1", "2", "3", "4", "5", "6", "7"], "23:45:67"),
            # xdotool lets Shift go before the digit comes up.
            ("with shift", ["shift+1", "shift+3", "shift+0"], "00:01:30"),
            # The last key shows that those before it have been handled.
            ("keypad ignored", ["KP_1", "KP_2", "KP_3", "9"], "00:00:09"),
            ("keypad between", ["1", "KP_5", "2"], "00:00:12"),
            ("from Mute", ["Tab", "4", "2"], "00:00:42"),
        ]
        app = self.launch()
        for tag, keys, shown in rows:
            with self.subTest(tag):
                app.type(*keys)
                v = app.wait_for(lambda v: v.time == shown, "%s after %s" % (shown, keys),
                                 timeout=3)
                self.assertShows(v, time=shown, caption="RUN", what="after %s" % keys)
                # CLR at rest clears for the next row, and twice is as once.
                app.click("CLR")
                app.click("CLR")
                app.wait_for(lambda v: v.time == "00:00:00", "CLR to clear %s" % shown)
                if "Tab" in keys:
                    app.keys("shift+Tab")

    def test_keypad_enter_runs_and_stp_reloads(self):
        app = self.launch()
        app.type("9", "9")
        app.wait_for(lambda v: v.time == "00:00:99", "00:00:99 typed")
        app.keys("KP_Enter")
        app.wait_for(lambda v: v.caption == "STP", "keypad Enter to start")
        # Fields are taken at face value: 99 s, normalised by the first tick.
        app.wait_for(lambda v: v.time == "00:01:38", "the first tick", timeout=3)
        app.keys("5", "Return")
        v = app.wait_for(lambda v: v.time == "00:01:37", "the second tick", timeout=3)
        self.assertShows(v, caption="STP", top=False, what="keys typed while counting")

        app.click("RUN")
        v = app.wait_for(lambda v: v.caption == "RUN", "STP to stop")
        self.assertShows(v, time="00:01:39", what="stopped: the full duration again")
        app.keys("4")
        app.wait_for(lambda v: v.time == "00:00:04", "a digit after a stop begins anew")
        app.click("RUN")
        app.wait_for(lambda v: v.time == "00:00:03", "RUN to start the new entry", timeout=3)

    def test_hundred_hours_grow_to_the_left(self):
        app = self.launch()
        app.type(*"999999", "Return")
        before = app.view().control("LabHH")["rect"]
        v = app.wait_for(lambda v: v.time == "100:40:38", "the first tick of 99:99:99",
                         timeout=4)
        cx, _, _, _ = v.data["client"]
        x, y, w, h = v.control("LabHH")["rect"]
        self.assertGreater(w, before[2], "expected the hours to grow for three digits")
        # Leftwards, keeping the right edge, so "100" keeps its distance to the
        # colon, and no further than the window's edge.
        self.assertEqual((max(cx, before[0] + before[2] - w), before[0] + before[2]), (x, x + w),
                         "expected the hours to grow to the left from their right edge and stay "
                         "inside, saw %s, then %s" % (before, [x, y, w, h]))
        # Drawn whole: three digits, the first clear of the field's left edge.
        # A field painted where it was and then moved showed the cut-off
        # digits of its old place beside the new ones.
        digits = ink_runs(app.shot(), v, (x, y, w, h), app.plain)
        self.assertEqual(3, len(digits), "expected the three digits of 100 in the hours field, "
                         "saw ink in columns %s of it" % digits)
        self.assertGreater(digits[0][0], 0, "expected the 1 clear of the field's left edge, saw "
                           "ink in columns %s" % digits)
        app.click("RUN")
        app.wait_for(lambda v: v.time == "100:40:39", "STP: the full duration again")

    def test_held_enter_opens_the_warning_once_and_closes_it(self):
        # Windows sees the repeats as key-downs with bit 30 set.
        self.held_enter_opens_one_warning(self.launch(), tries=2)

    def test_zero_warning_closed_with_enter_stays_closed(self):
        rows = [
            ("Return", lambda app: app.type("Return")),
            ("keypad Enter", lambda app: app.type("KP_Enter")),
            ("RUN clicked", lambda app: app.click("RUN")),
        ]
        app = self.launch()
        for tag, open_it in rows:
            with self.subTest(tag):
                open_it(app)
                v = app.wait_for(lambda v: v.warning is not None, "the warning box")
                box = v.warning
                self.assertEqual(WARNING_TITLE, box["title"])
                texts = [c["text"] for c in box["children"]]
                self.assertIn(WARNING_TEXT, texts, "warning texts: %s" % texts)
                buttons = [c["text"] for c in box["children"] if c["class"].lower() == "button"]
                self.assertEqual(["OK"], buttons, "expected one OK button, saw %s" % texts)
                self.assertEqual(sorted([WARNING_TEXT, "OK"]), sorted(t for t in texts if t),
                                 "expected the text and OK only")
                icons = [c for c in box["children"] if c.get("icon")]
                self.assertEqual([], icons, "expected no icon in the box")
                self.assertTrue(box["owned_by_main"], "expected the box owned by the window")
                self.assertFalse(v.enabled, "expected the window disabled while the box is open")

                # Enter closes the box on its press; its release must not open it again.
                app.keys("Return")
                app.wait_for(lambda v: v.warning is None, "Enter to close the box")
                self.assertNoWarning(app, 1.2, "after Enter closed the box")
                v = app.view()
                self.assertTrue(v.enabled, "expected the window enabled again")
                self.assertShows(v, time="00:00:00", caption="RUN", top=False, mute=False,
                                 what="after the warning")
                self.assertEqual("TOP", v.focus, "expected the focus back on TOP")


if __name__ == "__main__":
    unittest.main()
