# SPDX-License-Identifier: MIT
"""The window as a screen reader reads it through AT-SPI: which field is
which, the colons left out, the window a frame, and the alarm announced."""

import os
import subprocess
import time
import unittest

from harness import desktop, scenario
from harness.desktop import TITLE

SHOWING = "object:state-changed:showing"
ANNOUNCEMENT = "Time is up"
HINT = "Type the duration's digits and press Enter; when the time is up, Space stops the alarm"


class Listener(desktop.Probe):
    """atspi_listen.py, the reader that also hears events."""

    def start(self):
        self.proc = self.desk.spawn(
            "atspi-listen", [desktop.PYTHON, os.path.join(desktop.HERE, "atspi_listen.py")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.call({"op": "ping"}, timeout=20)


class ScreenReader(scenario.DesktopCase):
    sound = False

    def setUp(self):
        super().setUp()
        self.ears = Listener(self.desk)
        self.ears.start()
        self.addCleanup(self.ears.stop)

    def read(self, app):
        """The main window's own node and its children, in reading order."""
        nodes = self.ears.call({"op": "read", "pid": app.pid})["nodes"]
        tops = [i for i, n in enumerate(nodes) if n["depth"] == 0 and n["name"] == TITLE]
        self.assertTrue(tops, "expected a window named %r, saw %s" % (TITLE, nodes))
        start = tops[0]
        end = next((i for i in range(start + 1, len(nodes)) if nodes[i]["depth"] == 0),
                   len(nodes))
        return nodes[start], nodes[start + 1:end]

    def hear(self, awaited, timeout=5.0, more=0.3):
        """The events heard until one that is awaited and a moment more (for a second
        one that should not come), or until the time is up."""
        heard, deadline = [], time.monotonic() + timeout
        while time.monotonic() < deadline:
            heard += self.ears.call({"op": "heard"})["events"]
            if any(awaited(e) for e in heard):
                time.sleep(more)
                return heard + self.ears.call({"op": "heard"})["events"]
            time.sleep(0.05)
        return heard

    @staticmethod
    def spoken(children):
        """What a screen reader walks through: the showing children, as
        (role, name, description)."""
        return [(n["role"], n["name"], n["description"]) for n in children if n["showing"]]

    def test_fields_read_as_hours_minutes_seconds(self):
        app = self.launch()
        app.type("1", "3", "0")
        app.wait_for(lambda v: v.time == "00:01:30", "00:01:30 typed")
        window, children = self.read(app)
        self.assertEqual(("frame", HINT), (window["role"], window["description"]),
                         "the window's role and description: saw %s" % window)
        spoken = self.spoken(children)
        # A voice spells words in capitals: the controls are named by words, their
        # captions their descriptions.
        self.assertEqual([("label", "Hours 00", ""), ("label", "Minutes 01", ""),
                          ("label", "Seconds 30", ""), ("push button", "Run", "RUN"),
                          ("push button", "Clear", "CLR"), ("check box", "Always on top", "TOP"),
                          ("check box", "Mute", "Mute"),
                          # the last digit typed, told to a reader and not shown, in a
                          # status bar, where Orca does not call it a notification
                          ("status bar", "", ""),
                          ("notification", "1 minute 30 seconds", "")], spoken,
                         "the reading order, colons left out: saw %s" % children)
        colons = [n for n in children if n["name"] == ":"]
        self.assertEqual(2, len(colons), "the colons stay in the tree: saw %s" % children)

    def test_alarm_start_is_announced_and_nothing_visible_changes(self):
        app = self.launch()
        self.ears.call({"op": "listen", "events": [SHOWING, "object:property-change"]})
        self.start_countdown(app, ["2"])
        before = self.ears.call({"op": "heard"})["events"]
        # What the user did is told by notifications of its own; the alarm's
        # is the one named so.
        def alarm(e):
            return e["role"] == "notification" and e["name"] == ANNOUNCEMENT

        self.assertEqual([], [e for e in before if alarm(e)],
                         "expected no announcement before the alarm")

        self.run_to_alarm(app, start=lambda: None)
        heard = self.hear(alarm)
        ours = [e for e in heard if e["pid"] == app.pid and e["type"] == SHOWING and alarm(e)]
        self.assertEqual([(1, ANNOUNCEMENT)], [(e["detail1"], e["name"]) for e in ours],
                         "expected one notification %r shown at the alarm, heard %s"
                         % (ANNOUNCEMENT, heard))
        # Only assistive technology hears it: the title and every text stay.
        v = app.view()
        self.assertShows(v, time="00:00:02", caption="STP", top=True, what="at the alarm")
        self.assertEqual(["00", ":", "00", ":", "02"], v.labels())
        self.assertEqual('"%s"' % TITLE, self.desk.xprop(app.window, "_NET_WM_NAME"))

        # The flashing says nothing more; acknowledging takes the notification away.
        time.sleep(1.2)
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "RUN to acknowledge")
        after = [e for e in self.hear(alarm) if e["pid"] == app.pid and alarm(e)]
        self.assertEqual([(SHOWING, 0)], [(e["type"], e["detail1"]) for e in after],
                         "expected the notification hidden once, heard %s" % after)


if __name__ == "__main__":
    unittest.main()
