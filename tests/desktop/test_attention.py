# SPDX-License-Identifier: MIT
"""The alarm reaches the user wherever the window is: minimised, on another
workspace, behind a fullscreen window; it asks for attention and tells the
desktop's notification service, and never takes the keyboard focus."""

import json
import os
import re
import time
import unittest

import scenario
from desktop import HarnessError, wait_until

ANNOUNCEMENT = "Time is up"
APP_NAME = "Corvana Timer"
APP_ID = "org.corvana.Timer"
ALL_DESKTOPS = 0xFFFFFFFF
# What a user would wait for the window to come back after the alarm's start.
SHOWN_S = 3.0


def wm_state(desk, window):
    m = re.search(r"window state: (\w+)", desk.x(["xprop", "-id", str(window), "WM_STATE"],
                                                 check=False))
    return m.group(1) if m else ""


def urgent(desk, window):
    """The urgency flag of WM_HINTS and _NET_WM_STATE_DEMANDS_ATTENTION, as a pair."""
    hints = desk.x(["xprop", "-id", str(window), "WM_HINTS"], check=False)
    return ("urgency hint bit is set" in hints,
            "_NET_WM_STATE_DEMANDS_ATTENTION" in desk.atoms(window, "_NET_WM_STATE"))


def desktop_of(desk, window):
    v = desk.xprop(window, "_NET_WM_DESKTOP")
    return int(v) if v.isdigit() else None


def current_desktop(desk):
    v = desk.root_prop("_NET_CURRENT_DESKTOP")
    return int(v) if v.isdigit() else None


class NotificationBus:
    """What goes to and from the notification service on the session bus, as
    dbus-monitor sees it."""

    def __init__(self, desk):
        self.path = os.path.join(desk.root, "logs", "notifications.bus")
        desk.spawn("dbus-monitor", [
            "dbus-monitor", "--session",
            "type='method_call',interface='org.freedesktop.Notifications'",
            "type='method_return'", "type='error'"], stdout=open(self.path, "wb"))
        # It prints the bus's NameLost once it has become a monitor.
        if not wait_until(lambda: "member=NameLost" in self.text(), 10):
            raise HarnessError("dbus-monitor did not start watching the bus")

    def text(self):
        with open(self.path, errors="replace") as f:
            return f.read()

    def messages(self):
        """[(kind, header fields, body)]: kind "method call", "method return", "error"..."""
        out = []
        for block in re.split(r"\n(?=\S)", self.text()):
            header, _, body = block.partition("\n")
            kind = header.split(" time=")[0]
            out.append((kind, dict(re.findall(r"(\w+)=([^\s;]+)", header)), body))
        return out

    def notifications(self):
        """Every Notify call: its arguments, urgency, and the number or error it got back."""
        messages = self.messages()
        found = []
        for kind, head, body in messages:
            if kind != "method call" or head.get("member") != "Notify":
                continue
            args = re.findall(r"^   (string|uint32|int32) (.*)$", body, re.M)
            values = [json.loads(v) if t == "string" else int(v) for t, v in args]
            urgency = re.search(r'string "urgency"\s+variant\s+byte (\d+)', body)
            n = dict(zip(("app", "replaces", "icon", "summary", "body", "expire"), values))
            n["urgency"] = int(urgency.group(1)) if urgency else None
            n["id"] = n["error"] = None
            for k, h, b in messages:
                if h.get("reply_serial") == head["serial"] and h.get("destination") == \
                        head["sender"]:
                    if k == "method return":
                        m = re.search(r"uint32 (\d+)", b)
                        n["id"] = int(m.group(1)) if m else None
                    elif k == "error":
                        n["error"] = h.get("error_name")
            found.append(n)
        return found

    def closed(self):
        """The numbers CloseNotification was called with, in order."""
        return [int(re.search(r"uint32 (\d+)", b).group(1)) for k, h, b in self.messages()
                if k == "method call" and h.get("member") == "CloseNotification"]


class Attention(scenario.DesktopCase):
    sound = False

    # -- steps ------------------------------------------------------------

    def count_down_elsewhere(self, app, digits, away):
        """Starts a countdown, hands the focus to another window and takes the timer
        out of sight with away(app, other); returns the other window once the alarm is on."""
        proc, other = self.desk.other_window()
        self.addCleanup(self.desk.stop, proc)
        self.place = app.geometry()
        # Out of sight its widgets cannot be read: the clock tells the run was still on.
        before = time.monotonic()
        self.start_countdown(app, digits)
        away(app, other)
        late = time.monotonic() - before - int(digits[0])
        self.assertLess(late, 0, "expected the timer out of sight before the end, but that "
                        "took %.1f s past it: make the countdown longer" % late)
        self.run_to_alarm(app, start=lambda: None)
        return other

    def minimise(self, app, other):
        app.activate(other)
        self.desk.x(["xdotool", "windowminimize", "--sync", str(app.window)])
        self.assertTrue(wait_until(lambda: wm_state(self.desk, app.window) == "Iconic", 5),
                        "expected the timer iconified before the end")

    def to_second_workspace(self, app, other):
        """The user goes to workspace 1 with the other window; the timer stays on 0."""
        self.desk.x(["xdotool", "set_desktop_for_window", str(other), "1"])
        self.desk.x(["xdotool", "set_desktop", "1"])
        self.assertTrue(wait_until(lambda: current_desktop(self.desk) == 1, 5),
                        "expected the user on workspace 1")
        app.activate(other)
        self.assertEqual(0, desktop_of(self.desk, app.window),
                         "expected the timer on workspace 0 before the end")

    def assertShownWithoutFocus(self, app, other, what):
        """The window is back on screen, above, and the other window kept the focus."""
        shown = wait_until(lambda: wm_state(self.desk, app.window) == "Normal", SHOWN_S)
        state = app.net_wm_state()
        self.assertTrue(shown, "%s: expected WM_STATE Normal within %.0f s of the alarm, saw "
                        "%s, _NET_WM_STATE %s" % (what, SHOWN_S, wm_state(self.desk, app.window),
                                                  sorted(state)))
        self.assertNotIn("_NET_WM_STATE_HIDDEN", state, what)
        # openbox slides the frame out of the task bar's place back to the window's own.
        placed = wait_until(lambda: app.geometry() == self.place, SHOWN_S)
        self.assertTrue(placed, "%s: expected the window back in its place %s, saw %s"
                        % (what, self.place, app.geometry()))
        self.assertIn("_NET_WM_STATE_ABOVE", state, what)
        stacking = self.desk.stacking()
        self.assertGreater(stacking.index(app.window), stacking.index(other),
                           "%s: expected the timer above the other window, saw %s"
                           % (what, [hex(w) for w in stacking]))
        # On screen, not merely mapped: the shot of its place shows the alarm's red.
        app.wait_colour("red", "%s: the red of the alarm on screen" % what, timeout=4)
        self.assertEqual((other, other), (self.desk.active_window(), self.desk.focus_window()),
                         "%s: expected the other window %#x to keep the focus (active, "
                         "focused), timer %#x" % (what, other, app.window))

    def acknowledge(self, app):
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "the alarm acknowledged (caption RUN)")

    def assertAttentionCleared(self, app, what):
        # openbox drops demands-attention itself once the click focuses the window; the
        # urgency hint is the program's alone to clear.
        cleared = wait_until(lambda: urgent(self.desk, app.window) == (False, False), 3)
        self.assertTrue(cleared, "%s: expected the urgency hint and demands-attention cleared, "
                        "saw (hint, state) %s" % (what, urgent(self.desk, app.window)))

    # -- scenarios --------------------------------------------------------

    def test_minimised_window_comes_back_at_the_alarm_without_the_focus(self):
        for muted in (False, True):
            what = "minimised, Mute %s" % ("ticked" if muted else "clear")
            with self.subTest(what):
                app = self.launch()
                self.addCleanup(self.desk.stop, app.proc)  # should the row fail
                if muted:
                    app.click("Mute")
                    app.wait_for(lambda v: v.mute, "Mute ticked")
                self.assertEqual((False, False), urgent(self.desk, app.window),
                                 "expected no attention asked before the alarm")
                other = self.count_down_elsewhere(app, ["3"], self.minimise)
                self.assertShownWithoutFocus(app, other, what)
                self.assertEqual((True, True), urgent(self.desk, app.window),
                                 "%s: expected the urgency hint and demands-attention set "
                                 "during the alarm (hint, state)" % what)
                self.acknowledge(app)
                self.assertAttentionCleared(app, what)
                # TOP keeps it above the next row's timer.
                self.desk.stop(app.proc)

    def test_alarm_on_another_workspace_shows_on_the_users(self):
        for minimised in (False, True):
            what = "on another workspace%s" % (", minimised" if minimised else "")
            with self.subTest(what):
                app = self.launch()
                self.addCleanup(self.desk.stop, app.proc)  # should the row fail

                def away(app, other):
                    if minimised:
                        self.minimise(app, other)
                    self.to_second_workspace(app, other)

                other = self.count_down_elsewhere(app, ["5"], away)
                self.assertShownWithoutFocus(app, other, what)
                self.assertIn(desktop_of(self.desk, app.window), (1, ALL_DESKTOPS),
                              "%s: expected the timer on the user's workspace 1" % what)
                self.assertEqual(1, current_desktop(self.desk),
                                 "%s: expected the user's workspace not switched" % what)
                self.assertEqual((True, True), urgent(self.desk, app.window), what)

                # It stays where the user acknowledged it, on that workspace alone.
                self.acknowledge(app)
                self.assertAttentionCleared(app, what)
                self.assertTrue(wait_until(lambda: desktop_of(self.desk, app.window) == 1, 3),
                                "%s: expected the timer left on workspace 1 after "
                                "acknowledging, saw %s" % (what, desktop_of(self.desk,
                                                                            app.window)))
                self.assertEqual(1, current_desktop(self.desk), what)
                self.assertEqual("Normal", wm_state(self.desk, app.window), what)
                self.desk.x(["xdotool", "set_desktop", "0"])
                self.assertTrue(wait_until(
                    lambda: wm_state(self.desk, app.window) == "Iconic", 3),
                    "%s: expected the timer out of sight on workspace 0 after the alarm" % what)
                self.desk.stop(app.proc)


if __name__ == "__main__":
    unittest.main()
