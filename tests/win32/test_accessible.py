# SPDX-License-Identifier: MIT
"""The window as a Windows screen reader reads it through MSAA (oleacc, from
another process): which field is which and its digits, the colons out of the
reading order, the buttons and boxes named by words a voice says with their
captions as descriptions, the window's one-line description, and the
alarm's start announced by an alert."""

import time
import unittest

import winescenario

ANNOUNCEMENT = "Time is up"
WINDOW_DESCRIPTION = ("Type the duration's digits and press Enter; when the time is up, "
                      "Space stops the alarm")
EVENT_SYSTEM_ALERT = 0x0002
ROLE_SYSTEM_ALERT = 8


class Accessible(winescenario.WineCase):
    sound = False

    def tree(self):
        """The main window's client object and its children, as AccessibleChildren gives them."""
        t = self.desk.probe.ask(b"msaa\n", "the MSAA tree")
        self.assertTrue(t.get("found") and t.get("client"),
                        "expected the window's client object through "
                        "AccessibleObjectFromWindow, saw %s" % t)
        return t

    @staticmethod
    def read(child):
        """What a reader takes a child for: the client object of its window."""
        return child.get("client") or child.get("element") or {}

    def spoken(self, tree):
        """What a screen reader walks through: (role, name, value) of each child not
        marked invisible."""
        out = []
        for c in tree["children"]:
            o = self.read(c)
            if "invisible" not in o.get("states", []):
                out.append((o.get("role"), o.get("name"), o.get("value")))
        return out

    def test_fields_read_as_hours_minutes_seconds_and_colons_are_passed_over(self):
        app = self.launch()
        before = self.tree()
        app.type("1", "3", "0")
        app.wait_for(lambda v: v.time == "00:01:30", "00:01:30 typed")
        tree = self.tree()
        spoken = self.spoken(tree)
        fields = [s for s in spoken if s[0] == "static text"]
        self.assertEqual([("static text", "Hours", "00"), ("static text", "Minutes", "01"),
                          ("static text", "Seconds", "30")], fields,
                         "the time fields, each named by what it counts with its digits as "
                         "its value: saw %s" % spoken)
        self.assertEqual(["Run", "Clear", "Always on top", "Mute"], [s[1] for s in spoken[3:]],
                         "after the fields the buttons and boxes, by their names: saw %s"
                         % spoken)
        self.assertNotIn(":", [s[1] for s in spoken], "expected the colons left out of the "
                         "reading order, saw %s" % spoken)
        colons = [self.read(c) for c in tree["children"] if self.read(c).get("name") == ":"]
        self.assertEqual(2, len(colons), "the colons stay in the tree, for the eye: saw %s"
                         % tree["children"])
        for label in [self.read(c) for c in tree["children"][:5]]:
            self.assertNotIn("focusable", label["states"],
                             "a label never takes the focus: saw %s" % label)
        # Only the fields' readings changed.
        self.assertEqual([self.read(c) for c in before["children"][5:]],
                         [self.read(c) for c in tree["children"][5:]],
                         "expected the buttons and boxes unchanged by typing")
        self.assertEqual("Corvana Timer", tree["client"]["name"], "the window's own object")

    def named(self):
        """Each button and box as a reader names it: (name, description)."""
        return [(o.get("name"), o.get("description"))
                for o in map(self.read, self.tree()["children"][5:])]

    # A voice spells a word in capitals ("R U N"): each control is named by a word, and
    # its caption, what the eye sees, is its description; the window says how to use it.
    def test_controls_named_by_words_with_their_captions_as_descriptions(self):
        app = self.launch()
        rest = [("Run", "RUN"), ("Clear", "CLR"), ("Always on top", "TOP"), ("Mute", "Mute")]
        self.assertEqual(rest, self.named(), "at rest")
        self.assertEqual((WINDOW_DESCRIPTION, "Corvana Timer"),
                         (self.tree()["client"]["description"], self.tree()["client"]["name"]),
                         "the window's own object")
        self.start_countdown(app, ["5"])
        self.assertEqual([("Stop", "STP")] + rest[1:], self.named(),
                         "while counting")
        # The texts on screen stay the captions.
        self.assertShows(app.view(), caption="STP", top=False, what="while counting")

    def test_every_control_lies_inside_the_window(self):
        self.launch()
        tree = self.tree()
        wx, wy, ww, wh = tree["client"]["location"]
        for child in tree["children"]:
            o = self.read(child)
            x, y, w, h = o["location"]
            self.assertTrue(wx <= x and x + w <= wx + ww and wy <= y and y + h <= wy + wh,
                            "%r at %s reaches past the window's client area %s"
                            % (o.get("name"), o["location"], tree["client"]["location"]))

    def test_alarm_start_is_announced_once_and_nothing_visible_changes(self):
        app = self.launch()
        listening = self.desk.probe.ask(b"listen\n", "to start listening")
        self.assertTrue(listening["listening"], "expected SetWinEventHook to take")
        self.start_countdown(app, ["2"])
        # What the user did is told as alerts of their own; none is the alarm's.
        told = []
        deadline = time.monotonic() + 5
        while len(told) < 2 and time.monotonic() < deadline:
            told += self.desk.probe.ask(b"heard\n", "alerts")["alerts"]
            time.sleep(0.05)
        self.assertEqual(["2 seconds", "Stop. Counting down 2 seconds"],
                         [(a["object"] or {}).get("name") for a in told],
                         "expected the digit and the start told before the alarm, heard %s"
                         % told)

        self.run_to_alarm(app, start=lambda: None)
        heard = []
        deadline = time.monotonic() + 5
        while not heard and time.monotonic() < deadline:
            heard = self.desk.probe.ask(b"heard\n", "alerts")["alerts"]
            time.sleep(0.05)
        # A second one, if it came, would come with the flashing.
        time.sleep(1.2)
        heard += self.desk.probe.ask(b"heard\n", "alerts")["alerts"]
        self.assertEqual([(EVENT_SYSTEM_ALERT, "TMainForm", ANNOUNCEMENT, ROLE_SYSTEM_ALERT)],
                         [(a["event"], a["window_class"], (a["object"] or {}).get("name"),
                           (a["object"] or {}).get("role_id")) for a in heard],
                         "expected one alert %r from the main window at the alarm, heard %s"
                         % (ANNOUNCEMENT, heard))
        # Only assistive technology hears it: the texts and the tree stay as they were.
        v = app.view()
        self.assertShows(v, time="00:00:02", caption="STP", top=True, what="at the alarm")
        self.assertEqual(["00", ":", "00", ":", "02"], v.labels())
        self.assertNotIn(ANNOUNCEMENT, [self.read(c).get("name")
                                        for c in self.tree()["children"]])

        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "RUN to acknowledge")
        time.sleep(0.6)
        after = self.desk.probe.ask(b"heard\n", "alerts")["alerts"]
        self.assertEqual(["Run. Alarm acknowledged"],
                         [(a["object"] or {}).get("name") for a in after],
                         "expected only the acknowledgement told once acknowledged")

    def changes_heard(self, enough, timeout):
        """The names of the fields whose value changes were heard, taken until
        enough(names) holds or the time is up. Out of context, the events come a
        moment after the change, and on a busy machine well after it."""
        names = []
        deadline = time.monotonic() + timeout
        while not enough(names) and time.monotonic() < deadline:
            time.sleep(0.05)
            names += [(c["object"] or {}).get("name") for c in
                      self.desk.probe.ask(b"changed\n", "value changes")["changes"]]
        return names

    def test_each_tick_announces_only_the_fields_it_changed(self):
        # 00:01:01: the first tick changes the seconds, the second the minutes
        # and the seconds, the third the seconds; the hours never change.
        app = self.launch()
        listening = self.desk.probe.ask(b"listen\n", "to start listening")
        self.assertTrue(listening["listening"], "expected SetWinEventHook to take")
        app.type("1", "0", "1")
        app.wait_for(lambda v: v.time == "00:01:01", "the digits typed")
        # Typing changes the seconds three times and the minutes once; those are
        # heard out before the count starts, so none is taken for a tick's.
        self.changes_heard(lambda n: len(n) >= 4, timeout=3)
        app.keys("Return")
        app.wait_for(lambda v: v.time == "00:00:58", "three ticks", timeout=10)
        expected = {"Minutes": 1, "Seconds": 3}
        named = self.changes_heard(
            lambda n: all(n.count(k) >= c for k, c in expected.items()) or
            any(k not in expected for k in n), timeout=2)
        self.assertEqual(expected, {n: named.count(n) for n in set(named)},
                         "expected each field that changed announced once per change and no "
                         "other, heard %s" % named)


if __name__ == "__main__":
    unittest.main()
