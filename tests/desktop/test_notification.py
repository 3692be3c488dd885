# SPDX-License-Identifier: MIT
"""What the user can do on the alarm's notification, where the notification
service offers actions: Stop acknowledges the alarm as STP does, and a click on
the notification's body brings the timer with the keyboard focus. A service
without actions gets the notification alone. The icon travels with it, so it
shows whether the program is installed or not."""

import json
import os
import subprocess
import time
import unittest

from harness import scenario
from harness.desktop import PYTHON, HarnessError, wait_until
from test_attention import DUNSTRC, icon_name, urgent, wm_state

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_SERVICE = os.path.join(HERE, "fake_notifications.py")
# The icon as the program has it built in: 64 x 64, B, G, R, A.
ICON = os.path.join(HERE, "..", "..", "res", "icons", "64.bgra")
ACTIONS = ["default", "Show the timer", "stop", "Stop"]
# What a user waits for the notification, or for the window to come forward.
SHOWN_S = 5.0


class Daemon:
    """A notification daemon from Debian on the private desktop, and a user's
    hand on its notification."""

    name = ""

    def __init__(self, desk):
        self.desk = desk

    def up(self, timeout=10):
        """Waits until the daemon owns the service's name on the session bus."""
        def owned():
            out = self.desk.x(["dbus-send", "--session", "--print-reply",
                               "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.NameHasOwner",
                               "string:org.freedesktop.Notifications"], check=False)
            return "boolean true" in out
        if not wait_until(owned, timeout):
            raise HarnessError("%s did not take the notification service's name" % self.name)

    def window_ids(self):
        """Its notification windows on screen."""
        out = self.desk.x(["xdotool", "search", "--all", "--onlyvisible", *self.search],
                          check=False)
        return [int(w) for w in out.split()]

    def windows(self):
        """Its notification windows on screen: [(x, y, w, h)]."""
        return [self.desk.geometry(w) for w in self.window_ids()]

    def showing(self):
        return len(self.windows())

    def click(self, x, y):
        self.desk.x(["xdotool", "mousemove", str(x), str(y), "click", "1",
                     "mousemove", str(self.desk.width - 1), str(self.desk.height - 1)])


class Dunst(Daemon):
    """dunst's actions are in its context menu, which it hands to a dmenu-like
    program: here one that picks Stop. Its default action is `dunstctl action`."""

    name = "dunst"
    search = ["--class", "^Dunst$"]

    def __init__(self, desk):
        super().__init__(desk)
        self.menu = os.path.join(desk.root, "menu.txt")
        pick = os.path.join(desk.root, "pick-stop.sh")
        with open(pick, "w") as f:
            f.write("#!/bin/sh\ntee %s | grep -m1 '^#Stop '\n" % self.menu)
        os.chmod(pick, 0o755)
        conf = os.path.join(desk.root, "dunstrc")
        with open(conf, "w") as f:
            f.write(DUNSTRC.replace("[global]", "[global]\n    dmenu = %s" % pick, 1))
        desk.spawn("dunst", ["dunst", "-config", conf])
        self.up()

    def showing(self):
        out = self.desk.x(["dunstctl", "count", "displayed"], check=False).strip()
        return int(out) if out.isdigit() else None

    def stop(self):
        self.desk.x(["dunstctl", "context"])

    def show_timer(self):
        self.desk.x(["dunstctl", "action", "0"])


class NotificationDaemon(Daemon):
    """GNOME's notification-daemon: the buttons along the bottom right; the default
    action has none, it is a click on the text."""

    name = "notification-daemon"
    search = ["--name", "^Notification$"]

    def __init__(self, desk):
        super().__init__(desk)
        desk.spawn("notification-daemon", ["/usr/lib/notification-daemon/notification-daemon"])
        self.up()

    def stop(self, window=None):
        # The one button, "Stop", sits 78 px from the right and 39 px from the bottom.
        x, y, w, h = self.desk.geometry(window) if window else self.windows()[0]
        self.click(x + w - 78, y + h - 39)

    def show_timer(self):
        x, y, _, _ = self.windows()[0]
        self.click(x + 100, y + 50)


class Xfce4Notifyd(Daemon):
    """Xfce's daemon: a button per action, the default's too, named by its label; a
    click on the text only dismisses the notification."""

    name = "xfce4-notifyd"
    search = ["--class", "^xfce4-notifyd$"]

    def __init__(self, desk):
        super().__init__(desk)
        desk.spawn("xfce4-notifyd", ["/usr/lib/x86_64-linux-gnu/xfce4/notifyd/xfce4-notifyd"])
        self.up()

    def stop(self, window=None):
        # The last of the two buttons along the bottom.
        x, y, w, h = self.desk.geometry(window) if window else self.windows()[0]
        self.click(x + w - 72, y + h - 31)

    def show_timer(self):
        # The first button, "Show the timer".
        x, y, _, h = self.windows()[0]
        self.click(x + 71, y + h - 31)


class FakeService:
    """fake_notifications.py on the session bus: what the program sent, and signals on
    command."""

    def __init__(self, desk, capabilities):
        self.path = os.path.join(desk.root, "logs", "fake-notifications-%d.out" % len(desk.procs))
        self.proc = desk.spawn("fake-notifications", [PYTHON, FAKE_SERVICE, *capabilities],
                               stdout=open(self.path, "wb"), stdin=subprocess.PIPE)
        if not wait_until(lambda: {"ready": True} in self.records(), 10):
            raise HarnessError("the fake notification service did not take its name")

    def records(self):
        with open(self.path) as f:
            return [json.loads(line) for line in f if line.strip()]

    def calls(self, method):
        return [r for r in self.records() if r.get("method") == method]

    def send(self, line):
        """Emits a signal (see fake_notifications.py) and waits until it is on the bus."""
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()
        if not wait_until(lambda: {"done": line} in self.records(), 5):
            raise HarnessError("the fake service did not emit %r" % line)

    def timer_notifies(self):
        """The Notify calls from the timer, not from another program."""
        return [c for c in self.calls("Notify") if c["app"] == "Corvana Timer"]

    def wait_notify(self, count, what):
        """The timer's count-th Notify call, once it has come."""
        if not wait_until(lambda: len(self.timer_notifies()) >= count, SHOWN_S):
            raise AssertionError("%s: expected %d Notify calls within %.0f s, saw %s"
                                 % (what, count, SHOWN_S, self.calls("Notify")))
        return self.timer_notifies()[count - 1]


class NotificationCase(scenario.DesktopCase):
    sound = True

    def fullscreen_other(self):
        """Another application fullscreen with the focus, as a video or a talk would be."""
        _, other = self.desk.other_window("a fullscreen application")
        self.desk.x(["wmctrl", "-i", "-r", "%#x" % other, "-b", "add,fullscreen"])
        self.assertTrue(wait_until(lambda: self.desk.geometry(other)[2:] == (
            self.desk.width, self.desk.height), 3), "expected the other window fullscreen")
        return other

    def alarm_behind(self, app, other, restart=False):
        """Runs a 2 s countdown (again) with the other window focused over the timer."""
        if restart:
            app.type("Return")
        else:
            self.start_countdown(app, ["2"])
        app.activate(other)
        self.run_to_alarm(app, start=lambda: None)

    def assertFocused(self, app, what):
        focused = wait_until(lambda: (self.desk.active_window(), self.desk.focus_window()) == (
            app.window, app.window), SHOWN_S)
        self.assertTrue(focused, "%s: expected the timer %#x active and focused within %.0f s, "
                        "saw active %#x, focus %#x" % (what, app.window, SHOWN_S,
                                                       self.desk.active_window() or 0,
                                                       self.desk.focus_window() or 0))

    def assertStoppedByStop(self, app, rec, what):
        """RUN again and no tone from then on: the recording, running since before the
        alarm, ends in silence well over the tones' half-second beat."""
        app.wait_for(lambda v: v.caption == "RUN", "%s: the alarm acknowledged (caption RUN)"
                     % what, timeout=SHOWN_S)
        rec.stop(tail=2.0)
        found = rec.bursts()
        self.assertTrue(found, "%s: expected the alarm's tone before Stop" % what)
        quiet = rec.seconds - found[-1].offset
        self.assertGreater(quiet, 1.5, "%s: expected the tone gone after Stop, saw the last "
                           "tone %.2f s before the end of the recording (%s)"
                           % (what, quiet, [str(b) for b in found[-4:]]))


    def click_at_once_on_the_minimised_timers_alarm(self, mapped_anew=False):
        """Minimised during the run, the timer comes back at the alarm without the focus,
        refusing it for a moment; a click on the notification in that moment brings it
        with the focus, which nothing the alarm does later takes back. mapped_anew: the
        click waits until the window manager shows the window again (mutter, once the
        window is withdrawn and mapped anew)."""
        service = FakeService(self.desk, ["actions", "body"])
        app = self.launch()
        other = self.fullscreen_other()
        self.start_countdown(app, ["3"])
        app.activate(other)
        self.desk.x(["xdotool", "windowminimize", "--sync", str(app.window)])
        self.assertTrue(wait_until(lambda: wm_state(self.desk, app.window) == "Iconic", 3),
                        "expected the timer minimised during the run")
        app.activate(other)
        # The notification is sent as the alarm begins: the click follows at once.
        n = service.wait_notify(1, "the alarm")["id"]
        if mapped_anew:
            self.assertTrue(wait_until(lambda: wm_state(self.desk, app.window) == "Normal", 3,
                                       interval=0.01), "expected the timer shown again")
        withholding = "Client accepts input or input focus: False" in self.desk.x(
            ["xprop", "-id", str(app.window), "WM_HINTS"], check=False)
        service.send("action %d default" % n)
        scenario.note("the timer refused the focus just before the click: %s" % withholding)
        self.assertFocused(app, "a click on the notification as the alarm began")
        self.assertEqual("Normal", wm_state(self.desk, app.window),
                         "expected the minimised timer shown again")
        # Past the moment the alarm would have given the focus back by itself.
        time.sleep(2.5)
        self.assertEqual((app.window, app.window),
                         (self.desk.active_window(), self.desk.focus_window()),
                         "expected the timer to keep the focus after the click")
        self.assertNotIn("Client accepts input or input focus: False", self.desk.x(
            ["xprop", "-id", str(app.window), "WM_HINTS"], check=False),
            "expected the timer to take the focus after the click")
        self.assertEqual("STP", app.view().caption, "expected the alarm still on")
        # The keyboard reaches the timer: Space on STP, which the alarm's start focused.
        app.keys("space")
        app.wait_for(lambda v: v.caption == "RUN", "Space typed to acknowledge")


class OnRealDaemons(NotificationCase):
    """Each daemon from Debian that shows action buttons, driven as a user would."""

    def stop_and_click(self, daemon_class):
        daemon = daemon_class(self.desk)
        what = daemon.name
        app = self.launch()
        other = self.fullscreen_other()

        # Stop, pressed over the fullscreen window: the alarm ends there, and the
        # fullscreen window keeps the focus.
        rec = self.desk.record().start()
        self.alarm_behind(app, other)
        self.assertTrue(wait_until(lambda: daemon.showing() == 1, SHOWN_S),
                        "%s: expected the notification shown, saw %s" % (what, daemon.showing()))
        # A tone or two first.
        time.sleep(max(0.0, self.alarm_began[1] + 1.2 - time.monotonic()))
        daemon.stop()
        self.assertStoppedByStop(app, rec, "%s, Stop" % what)
        self.assertTrue(wait_until(lambda: daemon.showing() == 0, 3),
                        "%s: expected the notification gone after Stop, %s showing"
                        % (what, daemon.showing()))
        self.assertEqual(other, self.desk.focus_window(),
                         "%s: expected Stop to leave the focus with the fullscreen window" % what)
        self.desk.x(["wmctrl", "-i", "-r", "%#x" % other, "-b", "remove,fullscreen"])
        self.assertTrue(wait_until(lambda: self.desk.geometry(other)[2] < self.desk.width, 3),
                        "%s: expected the other window out of fullscreen within 3 s, saw %s"
                        % (what, self.desk.geometry(other)))
        self.assertSteady(app.watch_colours(1.2), "plain", "%s: after Stop" % what)
        self.assertNoWarning(app, 0.3, "%s, after Stop" % what)

        # A click on the body: the timer comes forward with the focus, over the
        # fullscreen window and from being minimised during the alarm, and the
        # alarm goes on until acknowledged.
        self.desk.x(["wmctrl", "-i", "-r", "%#x" % other, "-b", "add,fullscreen"])
        self.alarm_behind(app, other, restart=True)
        self.assertTrue(wait_until(lambda: daemon.showing() == 1, SHOWN_S),
                        "%s: expected the second notification shown" % what)
        self.assertTrue(wait_until(lambda: wm_state(self.desk, app.window) == "Normal", SHOWN_S),
                        "%s: expected the timer not minimised before" % what)
        self.desk.x(["xdotool", "windowminimize", "--sync", str(app.window)])
        self.assertTrue(wait_until(lambda: wm_state(self.desk, app.window) == "Iconic", 3),
                        "%s: expected the timer minimised" % what)
        app.activate(other)
        daemon.show_timer()
        self.assertFocused(app, "%s, a click on the notification" % what)
        self.assertEqual("Normal", wm_state(self.desk, app.window),
                         "%s: expected the minimised timer shown again" % what)
        app.wait_colour("red", "%s: the timer's red on screen after the click" % what,
                        timeout=4)
        self.assertEqual("STP", app.view().caption,
                         "%s: expected the alarm still on after a click on the body" % what)
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "%s: the alarm acknowledged" % what)
        self.assertTrue(wait_until(lambda: daemon.showing() == 0, 3),
                        "%s: expected no notification left, %s showing" % (what,
                                                                           daemon.showing()))

    def test_dunst_stop_acknowledges_and_a_click_brings_the_timer(self):
        self.stop_and_click(Dunst)

    def test_notification_daemon_stop_acknowledges_and_a_click_brings_the_timer(self):
        self.stop_and_click(NotificationDaemon)

    def test_xfce4_notifyd_stop_acknowledges_and_a_click_brings_the_timer(self):
        self.stop_and_click(Xfce4Notifyd)


def icon_rgba():
    """The built-in 64 px icon as the image-data hint carries it: R, G, B, A."""
    with open(ICON, "rb") as f:
        bgra = f.read()
    out = bytearray(bgra)
    out[0::4], out[2::4] = bgra[2::4], bgra[0::4]
    return bytes(out)


class OnAFakeService(NotificationCase):
    """A service of the test's own: what the program sends, and clicks a daemon could
    report at any moment."""

    sound = False

    def test_actions_only_where_the_service_offers_them_and_the_icon_always(self):
        rows = [("a service with actions", ["actions", "body"], ACTIONS),
                ("a service without actions", ["body", "body-markup"], [])]
        for what, capabilities, actions in rows:
            with self.subTest(what):
                service = FakeService(self.desk, capabilities)
                app = self.launch()
                self.start_countdown(app, ["2"])
                self.run_to_alarm(app, start=lambda: None)
                n = service.wait_notify(1, what)
                self.assertEqual(1, len(service.calls("GetCapabilities")), what)
                self.assertEqual(actions, n["actions"], what)
                self.assertEqual(("Corvana Timer", icon_name(), "Time is up", 0),
                                 (n["app"], n["icon"], n["summary"], n["expire"]), what)
                self.assertEqual({"urgency", "desktop-entry", "image-data", "image_data"},
                                 set(n["hints"]), what)
                self.assertEqual(n["hints"]["image-data"], n["hints"]["image_data"], what)
                image = n["hints"]["image-data"]
                pixels = bytes.fromhex(image.pop("data"))
                self.assertEqual({"width": 64, "height": 64, "stride": 256, "alpha": True,
                                  "bits": 8, "channels": 4}, image, what)
                # The icon's own pixels, in the hint's byte order; the round trip
                # through a premultiplied pixmap may move a faint pixel's colour a little.
                want = icon_rgba()
                self.assertEqual(want[3::4], pixels[3::4], "%s: the alpha channel" % what)
                worst = max(abs(a - b) * want[i | 3] // 255 for i, (a, b) in
                            enumerate(zip(want, pixels)) if i % 4 != 3)
                self.assertLessEqual(worst, 1, "%s: expected the icon's colours in R, G, B "
                                     "order" % what)
                app.click("RUN")
                app.wait_for(lambda v: v.caption == "RUN", "%s: acknowledged" % what)
                self.assertTrue(wait_until(lambda: [c["id"] for c in service.calls(
                    "CloseNotification")] == [n["id"]], 3), "%s: expected the notification "
                    "closed on acknowledging, saw %s" % (what, service.calls("CloseNotification")))
                self.desk.stop(app.proc)
                self.desk.stop(service.proc)

    def test_late_and_foreign_clicks_change_nothing(self):
        service = FakeService(self.desk, ["actions", "body"])
        app = self.launch()
        other = self.fullscreen_other()
        self.alarm_behind(app, other)
        first = service.wait_notify(1, "the first alarm")["id"]
        app.activate(app.window)
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "the first alarm acknowledged")
        self.assertTrue(wait_until(lambda: service.calls("CloseNotification"), 3),
                        "expected the first alarm's notification closed within 3 s of RUN, "
                        "saw no CloseNotification")

        self.alarm_behind(app, other, restart=True)
        second = service.wait_notify(2, "the second alarm")["id"]
        # Another application's notification, and the first alarm's, closed before.
        for line in ("action %d stop" % (second + 40), "action %d stop" % first,
                     "action %d default" % first):
            service.send(line)
        # Signals arrive in order: once this click has brought the timer, the ones
        # before it have been handled.
        service.send("action %d default" % second)
        self.assertFocused(app, "a click on the second alarm's notification")
        self.assertEqual("STP", app.view().caption,
                         "expected the second alarm still on after clicks on other notifications")

        # Acknowledged, then a new run: a Stop that comes late must not stop it,
        # nor start one at rest, nor warn.
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "the second alarm acknowledged")
        service.send("action %d stop" % second)
        self.assertNoWarning(app, 0.5, "a late Stop at rest")
        self.assertEqual("RUN", app.view().caption, "expected a late Stop not to start a run")
        app.type("Return")
        app.wait_for(lambda v: v.caption == "STP", "the third run")
        service.send("action %d stop" % second)
        self.assertNoWarning(app, 0.5, "a late Stop during a run")
        self.assertEqual("STP", app.view().caption, "expected a late Stop not to stop a run")

    def test_stop_after_clr_acknowledges_the_silenced_alarm(self):
        # CLR silences the alarm and leaves it on, red or plain as it was, until
        # acknowledged: Stop does that, as STP would.
        service = FakeService(self.desk, ["actions", "body"])
        app = self.launch()
        self.run_to_alarm(app, ["2"])
        n = service.wait_notify(1, "the alarm")["id"]
        app.wait_colour("red", "the alarm's red", timeout=4, fresh=True)
        app.click("CLR")
        app.wait_for(lambda v: v.time == "00:00:00", "CLR")
        # Aimed at the red phase; on a busy machine the click may land in the plain one.
        after_clr = app.watch_colours(0.6)
        self.assertSteady(after_clr, after_clr[-1][1], "silenced by CLR")
        scenario.note("CLR left the window %s" % after_clr[-1][1])
        self.assertEqual([], service.calls("CloseNotification"),
                         "expected the notification to stay after CLR")
        service.send("action %d stop" % n)
        app.wait_colour("plain", "the colour plain after Stop", timeout=3)
        self.assertTrue(wait_until(lambda: service.calls("CloseNotification"), 3),
                        "expected the notification closed after Stop")
        self.assertSteady(app.watch_colours(1.2), "plain", "after Stop")
        v = app.view()
        self.assertShows(v, time="00:00:00", caption="RUN", what="after Stop")
        self.assertEqual((False, False), urgent(self.desk, app.window),
                         "expected the attention request withdrawn after Stop")

    def test_a_click_as_the_alarm_brings_the_minimised_timer_gives_it_the_focus(self):
        self.click_at_once_on_the_minimised_timers_alarm()

    def test_the_services_activation_token_goes_with_the_request(self):
        service = FakeService(self.desk, ["actions", "body"])
        app = self.launch()
        other = self.fullscreen_other()
        self.alarm_behind(app, other)
        n = service.wait_notify(1, "the alarm")["id"]
        token = "fake-notifications-%d" % os.getpid()
        service.send("token %d %s" % (n, token))
        service.send("action %d default" % n)
        self.assertFocused(app, "a click with an activation token")
        self.assertEqual('"%s"' % token, self.desk.xprop(app.window, "_NET_STARTUP_ID"),
                         "expected the token as the window's startup id")
        self.assertEqual("STP", app.view().caption, "expected the alarm still on")


if __name__ == "__main__":
    unittest.main()
