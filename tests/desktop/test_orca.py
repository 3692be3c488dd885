# SPDX-License-Identifier: MIT
"""The timer as a blind user meets it: Orca running, keys held about 120 ms as
a person holds them, and what Orca says compared with what the user must hear.
Every test first sees Orca get keys (its log's KEYBOARD_EVENT lines): a
reader that hangs in its speech says nothing, which would pass for silence."""

import itertools
import time
import unittest

import test_notification
from harness import scenario
from harness.orca import Orca
from harness.xsession import wait_until

HELD_S = 0.12
HINT = "Type the duration's digits and press Enter; when the time is up, Space stops the alarm"
# Orca's own commands, which it keeps from the window: where-am-I, the title,
# line review, the time.
ORCA_COMMANDS = [("where-am-I", "KP_Enter"), ("the title", "Insert+KP_Enter"),
                 ("line review", "KP_Up"), ("the time", "Insert+t")]


class WithOrca(scenario.DesktopCase):
    sound = False

    def setUp(self):
        super().setUp()
        self.reader = Orca(self.desk).start()
        self.app = self.launch()
        self.app.activate()
        self.reader.wait_keys(lambda: self.app.keys("shift"))

    def press(self, *keys):
        """Each key held as a person holds it, then a pause, as a person takes."""
        for key in keys:
            self.app.hold(key, HELD_S)
            time.sleep(0.3)

    def said_after(self, keys, awaited, what):
        mark = self.reader.mark()
        self.press(*keys)
        return self.reader.wait_said(mark, awaited, what)

    # 1. The warning box closes with each of its keys, and the next Return runs.
    def test_warning_closes_with_held_keys_and_the_next_return_starts(self):
        for key in ("Return", "space", "Escape"):
            with self.subTest(key=key):
                self.press("Return")
                self.app.wait_for(lambda v: v.warning is not None, "the warning box (%s)" % key)
                self.press(key)
                self.app.wait_for(lambda v: v.warning is None,
                                  "the warning closed by a held %s" % key, timeout=5)
        self.press("1", "Return")
        self.app.wait_for(lambda v: v.caption == "STP",
                          "the run started by one Return after the warning")

    # 1. Nor does one of Orca's own commands in the box leave its keys swallowed.
    def warning_closes_after_orca_commands(self, opened_held):
        on, delay, _ = self.desk.autorepeat()
        self.assertTrue(on, "expected the X server to repeat held keys (xset q)")
        # Well past the delay, so that the key repeats.
        long_s = delay / 1000 + 0.4
        opened = "opened by a held Enter" if opened_held else "opened by Enter"
        for (command, keys), key, held in itertools.product(
                ORCA_COMMANDS, ("Return", "space", "Escape"), (False, True)):
            row = "%s, %s, then %s %s" % (opened, command, key, "held" if held else "tapped")
            with self.subTest(row):
                self.app.hold("Return", long_s if opened_held else HELD_S)
                self.app.wait_for(lambda v: v.warning is not None, "the warning box, " + row)
                try:
                    mark = self.reader.mark()
                    self.press(keys)
                    self.reader.wait_said(mark, lambda s: s.strip(), "anything to " + command)
                    if held:
                        self.app.hold(key, long_s)
                    else:
                        self.app.keys(key)
                    self.app.wait_for(lambda v: v.warning is None, "the box closed: " + row,
                                      timeout=5)
                    if held:
                        self.assertNoWarning(self.app, 0.5, "the box closed: " + row)
                finally:
                    if self.app.view().warning is not None:
                        self.app.keys("alt+F4")
                        self.app.wait_for(lambda v: v.warning is None, "Alt+F4 to close it")
                self.app.wait_for(lambda v: v.caption == "RUN" and v.time == "00:00:00",
                                  "the timer at rest after " + row)
        self.press("1", "Return")
        self.app.wait_for(lambda v: v.caption == "STP", "the run started by one Return after "
                          "the warnings")

    def test_warning_closes_after_orca_commands(self):
        self.warning_closes_after_orca_commands(opened_held=False)

    def test_warning_opened_by_held_enter_closes_after_orca_commands(self):
        self.warning_closes_after_orca_commands(opened_held=True)

    # 2. Each field is heard as what it counts with its digits, the colons not at all.
    def test_flat_review_reads_each_field_with_its_name(self):
        self.press("1", "3", "0")
        self.app.wait_for(lambda v: v.time == "00:01:30", "00:01:30 typed")
        # The review starts on the focused TOP box; the fields are on the next line.
        said = self.said_after(["KP_Prior"], lambda s: "Hours" in s, "the fields' line")
        line = next(s for s in said if "Hours" in s)
        self.assertIn("Hours 00 Minutes 01 Seconds 30", line, "the fields' line: %r" % line)
        self.assertNotIn(":", line, "the colons are read: %r" % line)

    # 3 and 6. RUN/STP's new caption, the run's start and why a digit did nothing.
    def test_caption_changes_and_ignored_keys_are_heard(self):
        self.press("5")
        # TOP has the focus: Mute, then RUN.
        self.said_after(["Tab", "Tab"], lambda s: s.startswith("Run push button"), "Run")
        steps = [
            (["space"], "Stop. Counting down 5 seconds"),
            (["7"], "seconds left"),
            (["space"], "Run. Stopped, 5 seconds set"),
        ]
        for keys, heard in steps:
            self.said_after(keys, lambda s: heard in s, repr(heard))

    # 6. After CLR silences an alarm, the button says RUN and what it does.
    def test_silenced_alarm_says_that_run_acknowledges(self):
        self.press("1", "Return")
        self.app.wait_for(lambda v: v.caption == "STP" and v.top, "the alarm", timeout=10)
        # The alarm's start focused STP: CLR is next.
        self.app.wait_for(lambda v: v.focus == "STP", "the focus on STP")
        self.press("Tab")
        self.said_after(["space"], lambda s: "Run acknowledges it" in s, "the silenced alarm")
        self.said_after(["shift+Tab", "space"], lambda s: "Alarm acknowledged" in s,
                        "the acknowledgement")


    def heard(self, keys, what):
        """What Orca says to keys, once it has said something and a moment more."""
        mark = self.reader.mark()
        self.press(*keys)
        self.reader.wait_said(mark, lambda s: s.strip(), what)
        time.sleep(0.5)
        return self.reader.said_since(mark)

    # espeak-ng spells a word in capitals: each control is heard by a word, its caption
    # (what the eye sees) after it as its description where it is not that word, and the
    # sentences use the same words, none of them begun with "notification".
    def test_controls_and_sentences_heard_as_words(self):
        rows = [
            (["5"], ["5 ", "5 seconds."]),
            (["Tab"], ["tab ", "Mute check box not checked."]),
            (["Tab"], ["tab ", "Run push button."]),
            (["Tab"], ["tab ", "Clear push button.", "CLR."]),
            (["shift+Tab"], ["left shift ", "Run push button."]),
            (["space"], ["space ", "Stop. Counting down 5 seconds."]),
            (["7"], ["7 ", "4 seconds left."]),
            (["Tab", "shift+Tab"], None),
        ]
        for keys, expected in rows:
            with self.subTest(keys=keys):
                said = self.heard(keys, "anything to %s" % keys)
                if expected is not None:
                    self.assertEqual(expected, said[:len(expected)], "Orca's words to %s" % keys)
                for s in said:
                    self.assertFalse(s.startswith("notification"), "a sentence said as a "
                                     "notification: %r" % s)
                    for caption in ("RUN", "STP", "CLR", "TOP"):
                        self.assertFalse(s.startswith(caption + " ") or caption + "." in s[1:],
                                         "a control named, or a sentence worded, by a caption, "
                                         "which a voice spells: %r" % s)
        # Back on the button, which now reads STP.
        said = self.reader.said_since(0)
        self.assertIn("Stop push button.", said, "the button heard by its new name")

    # At the alarm's start the window's own focus goes to STP: coming back with Alt+Tab
    # from another program, Space stops it.
    def test_alt_tab_and_space_stop_the_alarm(self):
        self.press("3", "Return")
        self.app.wait_for(lambda v: v.caption == "STP", "the run started")
        proc, other, typed = self.desk.typing_window()
        self.app.activate(other)
        mark = self.reader.mark()
        self.assertTrue(wait_until(lambda: "_NET_WM_STATE_ABOVE" in self.app.net_wm_state(), 8),
                        "expected the alarm (TOP ticked)")
        focus = int(self.desk.x(["xdotool", "getwindowfocus"]).split()[0])
        self.assertEqual(other, focus, "the keyboard stays with the other program at the alarm")
        said = self.reader.wait_said(mark, lambda s: "Time is up" in s, "the alarm's start")
        self.assertEqual(["Time is up."], [s for s in said if "Time is up" in s],
                         "the alarm's start said once, and not as a notification")
        mark = self.reader.mark()
        self.app.keys("alt+Tab")
        self.reader.wait_said(mark, lambda s: s.startswith("Stop push button"),
                              "the focus on Stop after Alt+Tab")
        self.app.keys("space")
        v = self.app.wait_for(lambda v: v.caption == "RUN", "Space to stop the alarm")
        self.assertShows(v, top=True, what="after Alt+Tab, Space")
        self.reader.wait_said(mark, lambda s: "Run. Alarm acknowledged" in s, "the stop")
        self.assertEqual([], [k for k in typed() if k == "space"],
                         "the Space went to the other program")

    # At the alarm "Time is up" is heard once: from the desktop's notification where Orca
    # reads it (notification-daemon's, with the duration), else from the timer.
    def test_time_is_up_heard_once(self):
        rows = [("no notification service", None, "Time is up."),
                ("notification-daemon", test_notification.NotificationDaemon,
                 "Notification Time is up 00:00:02"),
                ("xfce4-notifyd, which Orca does not read", test_notification.Xfce4Notifyd,
                 "Time is up.")]
        for what, daemon, heard in rows:
            with self.subTest(what):
                if daemon:
                    service = daemon(self.desk)
                try:
                    self.press("2", "Return")
                    mark = self.reader.mark()
                    self.reader.wait_said(mark, lambda s: "Time is up" in s, "the alarm")
                    # What the timer says at the alarm's start reaches Orca before what
                    # it says to a later key: the acknowledgement closes what is heard
                    # at the alarm.
                    self.press("space")
                    said = self.reader.wait_said(mark, lambda s: "Alarm acknowledged" in s,
                                                 "the acknowledgement")
                    said = said[:next(i for i, s in enumerate(said) if "Alarm acknowledged" in s)]
                    self.assertEqual([heard], [s for s in said if "Time is up" in s],
                                     "what was said at the alarm")
                finally:
                    if self.app.view().caption != "RUN":
                        self.press("space")
                    self.app.wait_for(lambda v: v.caption == "RUN", "Space to acknowledge")
                    # Clear, next to Run, clears the display for the next row.
                    self.press("Tab", "space")
                    self.app.wait_for(lambda v: v.time == "00:00:00", "the timer cleared")
                    if daemon:
                        self.desk.kill(service.name)

    # The window says how to use it when it appears and when the user comes back.
    def test_window_appears_with_a_hint(self):
        said = self.reader.wait_said(0, lambda s: s == HINT + ".",
                                     "the hint when the window appeared")
        self.assertLess(said.index("Corvana Timer frame."), said.index(HINT + "."),
                        "the hint after the window's name")
        proc, other, _ = self.desk.typing_window()
        self.app.activate(other)
        # Qt reads a focus-out with the focus-in already queued behind it as no change:
        # a program starved of the processor while the user went and came back has not
        # been left. The user comes back once the window knows it was left.
        self.app.wait_for(lambda v: v.main is not None and not v.main.has("active"),
                          "the timer's window no longer active")
        mark = self.reader.mark()
        self.app.activate()
        self.reader.wait_said(mark, lambda s: s == HINT + ".", "the hint on coming back")


class WithOrcaUnderMutter(WithOrca):
    """The warning box and the alarm under mutter, GNOME's window manager, which hands
    the focus back and brings an alarm's window back in its own ways."""

    wm = "mutter"

    def test_warning_closes_after_orca_commands_under_mutter(self):
        self.warning_closes_after_orca_commands(opened_held=False)

    def test_alt_tab_and_space_stop_the_alarm_under_mutter(self):
        self.test_alt_tab_and_space_stop_the_alarm()


if __name__ == "__main__":
    unittest.main()
