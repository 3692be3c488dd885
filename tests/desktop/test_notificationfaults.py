# SPDX-License-Identifier: MIT
"""The alarm's notification when its service or its bus goes away, or the
display does: it follows the service that has the name now (shown again there,
and only that service's signals for the numbers it gave count), a session bus
started again at the same place, and it is closed when the program ends for a
lost display."""

import os
import re
import signal
import time
import unittest

from harness.desktop import wait_until
from test_notification import (SHOWN_S, Dunst, FakeService, NotificationCase, NotificationDaemon,
                               Xfce4Notifyd)

# Qt's last words when the display goes.
X_BROKE = re.compile(r"The X11 connection broke")


def other_program_notifies(desk, actions=("stop", "Stop")):
    """Another program's notification, with a Stop of its own; returns its number."""
    out = desk.x(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                  "--object-path", "/org/freedesktop/Notifications", "--method",
                  "org.freedesktop.Notifications.Notify", "Other", "0", "", "Other",
                  "another program's notification", "[%s]" % ", ".join(
                      "'%s'" % a for a in actions), "{}", "0"])
    return int(re.search(r"uint32 (\d+)", out).group(1))


def restart(daemon):
    """Kills a real daemon and starts it again, as a crash and a restart would."""
    daemon.desk.kill(daemon.name)
    return type(daemon)(daemon.desk)


class ServiceRestarts(NotificationCase):
    """A service that goes away while the alarm shows, and another that takes the
    name: the new one counts its numbers from 1 again."""

    sound = False

    def test_the_next_service_shows_it_and_an_old_number_means_nothing(self):
        rows = [
            ("the service restarted", "restart"),
            ("another service takes the name over", "replace"),
        ]
        for what, how in rows:
            with self.subTest(what):
                started = []
                try:
                    self.owner_changes(what, how, started)
                finally:
                    for proc in started:
                        self.desk.stop(proc)

    def assertKeepsFocus(self, window, seconds, what):
        """The window stays active a while (polled): nothing brought the timer."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.assertEqual(window, self.desk.active_window(),
                             "%s: expected the other window to keep the focus" % what)
            time.sleep(0.1)

    def owner_changes(self, what, how, started):
        first = FakeService(self.desk, ["actions", "body"])
        started.append(first.proc)
        # Another program's notification before the alarm's, so that the
        # alarm's number is one the next service gives another program.
        other_program_notifies(self.desk)
        app = self.launch()
        started.append(app.proc)
        other = self.fullscreen_other()
        self.alarm_behind(app, other)
        old = first.wait_notify(1, "%s: the alarm" % what)["id"]
        if how == "restart":
            self.desk.stop(first.proc)
            second = FakeService(self.desk, ["actions", "body"])
        else:
            second = FakeService(self.desk, ["actions", "body", "--replace"])
            self.assertTrue(wait_until(lambda: {"lost": True} in first.records(), 5),
                            "%s: expected the first service to let the name go" % what)
        started.append(second.proc)
        n = second.wait_notify(1, "%s: the alarm shown again" % what)["id"]
        self.assertEqual("Time is up", second.timer_notifies()[0]["summary"], what)
        foreign = other_program_notifies(self.desk)
        self.assertEqual(old, foreign, "%s: expected the new service to give the "
                         "alarm's old number to another program" % what)
        # notification-daemon and xfce4-notifyd tell every program of
        # every click: these are on another program's notification.
        for line in ("action %d stop" % old, "action %d default" % old):
            second.send(line)
        if how == "replace":
            first.send("action %d stop" % old)
        self.assertKeepsFocus(other, 1.0, "%s: after clicks on another program's "
                              "notification" % what)
        second.send("action %d default" % n)
        self.assertFocused(app, "%s: a click on the alarm's new notification" % what)
        self.assertEqual("STP", app.view().caption, "%s: expected the alarm still on "
                         "after clicks on another program's notification" % what)
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "%s: acknowledged" % what)
        self.assertTrue(wait_until(lambda: second.calls("CloseNotification"), 3),
                        "%s: expected the new notification closed" % what)
        self.assertEqual([n], [c["id"] for c in second.calls("CloseNotification")],
                         "%s: expected only the alarm's own number closed on the new "
                         "service" % what)
        if how == "replace":
            # The first service lives on, and the alarm's old one with it: closed there.
            self.assertEqual([old], [c["id"] for c in first.calls("CloseNotification")],
                             "%s: expected the old notification closed where it "
                             "was shown" % what)

    def test_a_service_that_comes_later_shows_it(self):
        # No service when the alarm begins; one comes during it.
        app = self.launch()
        self.run_to_alarm(app, ["2"])
        service = FakeService(self.desk, ["actions", "body"])
        n = service.wait_notify(1, "a service come during the alarm")["id"]
        service.send("action %d stop" % n)
        app.wait_for(lambda v: v.caption == "RUN", "Stop on the late service's notification",
                     timeout=SHOWN_S)

    def test_one_the_user_dismissed_stays_dismissed_on_the_next_service(self):
        first = FakeService(self.desk, ["actions", "body"])
        app = self.launch()
        self.run_to_alarm(app, ["2"])
        n = first.wait_notify(1, "the alarm")["id"]
        first.send("closed %d 2" % n)
        self.desk.stop(first.proc)
        second = FakeService(self.desk, ["actions", "body"])
        # Acknowledged and run again: the next alarm is the first that service sees.
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "acknowledged")
        app.type("Return")
        self.run_to_alarm(app, start=lambda: None)
        shown = second.wait_notify(1, "the next alarm")
        self.assertEqual([shown], second.timer_notifies(),
                         "expected the dismissed notification not shown again")
        self.assertEqual([], second.calls("CloseNotification"),
                         "expected nothing closed on the new service for the old one")

    def stop_after_restart(self, daemon_class):
        """A real daemon killed and started again during the alarm: the alarm's
        notification shows on the new one, and its Stop acknowledges the alarm."""
        daemon = daemon_class(self.desk)
        what = daemon.name
        app = self.launch()
        self.run_to_alarm(app, ["2"])
        self.assertTrue(wait_until(lambda: daemon.showing() == 1, SHOWN_S),
                        "%s: expected the notification shown, saw %s" % (what, daemon.showing()))
        daemon = restart(daemon)
        self.assertTrue(wait_until(lambda: daemon.showing() == 1, SHOWN_S),
                        "%s restarted: expected the alarm's notification shown again, saw %s"
                        % (what, daemon.showing()))
        self.assertEqual("STP", app.view().caption, "%s: expected the alarm still on" % what)
        daemon.stop()
        app.wait_for(lambda v: v.caption == "RUN", "%s restarted: Stop on the notification"
                     % what, timeout=SHOWN_S)
        self.assertTrue(wait_until(lambda: daemon.showing() == 0, 3),
                        "%s restarted: expected no notification left" % what)
        return app, daemon

    def foreign_stop_after_restart(self, daemon_class):
        """As above, and then another program's notification takes the alarm's old
        number; its Stop is that program's. xfce4-notifyd tells every program of
        every click (notification-daemon too, but it shows one notification at a
        time: the other program's waits behind the alarm's)."""
        daemon = daemon_class(self.desk)
        what = daemon.name
        app = self.launch()
        other_program_notifies(self.desk)
        self.assertTrue(wait_until(lambda: daemon.showing() == 1, SHOWN_S),
                        "%s: expected the other program's notification shown, saw %s"
                        % (what, daemon.showing()))
        self.run_to_alarm(app, ["2"])
        self.assertTrue(wait_until(lambda: daemon.showing() == 2, SHOWN_S),
                        "%s: expected the two notifications shown" % what)
        daemon = restart(daemon)
        self.assertTrue(wait_until(lambda: daemon.showing() == 1, SHOWN_S),
                        "%s restarted: expected the alarm's notification shown again, saw %s"
                        % (what, daemon.showing()))
        ours = set(daemon.window_ids())
        # Laid out as the alarm's, so that its Stop is in the same place.
        other_program_notifies(self.desk, ("default", "Open", "stop", "Stop"))
        self.assertTrue(wait_until(lambda: len(daemon.window_ids()) == 2, SHOWN_S),
                        "%s: expected the other program's notification shown" % what)
        foreign = [w for w in daemon.window_ids() if w not in ours]
        self.assertEqual(1, len(foreign), "%s: the other program's window" % what)
        daemon.stop(foreign[0])
        self.assertTrue(wait_until(lambda: len(daemon.window_ids()) == 1, 3),
                        "%s: expected the other program's notification gone after its Stop"
                        % what)
        self.assertNoWarning(app, 0.5, "%s: after another program's Stop" % what)
        self.assertEqual("STP", app.view().caption, "%s: expected the alarm still on after "
                         "another program's Stop" % what)
        self.assertEqual(sorted(ours), sorted(daemon.window_ids()),
                         "%s: expected the alarm's notification still shown" % what)
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "%s: acknowledged in the window" % what)
        self.assertTrue(wait_until(lambda: daemon.showing() == 0, 3),
                        "%s: expected the alarm's notification closed by STP" % what)

    def test_dunst_restarted_shows_it_again(self):
        self.stop_after_restart(Dunst)

    def test_notification_daemon_restarted_shows_it_again(self):
        self.stop_after_restart(NotificationDaemon)

    def test_xfce4_notifyd_restarted_shows_it_again(self):
        self.stop_after_restart(Xfce4Notifyd)

    def test_xfce4_notifyd_restarted_another_programs_stop_is_its_own(self):
        self.foreign_stop_after_restart(Xfce4Notifyd)


class BusRestarts(NotificationCase):
    """The session bus killed during the alarm and started again at the same
    address. The widgets are read through the accessibility bus, which goes
    with it: from then on the window is worked by its place on screen, and what
    the program does is read from the service."""

    sound = False

    def test_the_alarm_and_later_ones_show_on_the_new_bus(self):
        first = FakeService(self.desk, ["actions", "body"])
        app = self.launch()
        self.run_to_alarm(app, ["2"])
        first.wait_notify(1, "the alarm")
        self.desk.restart_bus()
        self.desk.stop(first.proc)
        service = FakeService(self.desk, ["actions", "body"])
        n = service.wait_notify(1, "the alarm on the new bus")["id"]
        service.send("action %d stop" % n)
        self.assertTrue(wait_until(lambda: service.calls("CloseNotification"), 3),
                        "expected Stop to acknowledge the alarm, closing its notification")
        # Acknowledged: RUN runs the same two seconds again.
        app.click("RUN")
        second = service.wait_notify(2, "the next alarm on the new bus")
        self.assertEqual("Time is up", second["summary"])
        app.click("RUN")
        self.assertTrue(wait_until(lambda: [c["id"] for c in service.calls(
            "CloseNotification")] == [n, second["id"]], 3),
            "expected STP to close the next alarm's notification, saw %s"
            % service.calls("CloseNotification"))
        self.assertTrue(app.alive(), "expected the program to live on")


class DisplayGoesCase(NotificationCase):
    """The display killed during the alarm: the program ends with status 1 and
    Qt's line, as before, and first closes its notification on the service that
    outlives the display."""

    sound = False

    def display_goes(self, killed):
        service = FakeService(self.desk, ["actions", "body"])
        app = self.launch()
        self.run_to_alarm(app, ["2"])
        n = service.wait_notify(1, "the alarm")["id"]
        self.desk.kill(killed)
        code = app.wait_exit(10)
        lines = app.stderr_lines()
        self.assertEqual(1, code, "expected exit status 1, saw %s; stderr %s" % (code, lines))
        self.assertTrue([line for line in lines if X_BROKE.search(line)],
                        "expected Qt's line, saw %s" % lines)
        # Closed before the end, and the fake service prints as it takes a call.
        self.assertTrue(wait_until(lambda: service.calls("CloseNotification"), 1),
                        "expected the notification closed as the program ended")
        self.assertEqual([n], [c["id"] for c in service.calls("CloseNotification")])



class XServerGoes(DisplayGoesCase):
    def test_x_server_killed_closes_the_notification(self):
        self.display_goes("Xvfb")

    def test_x_server_killed_with_the_service_hung_still_ends(self):
        # The close is waited for a moment only: a service that answers nothing
        # does not keep the program from ending.
        service = FakeService(self.desk, ["actions", "body"])
        app = self.launch()
        self.run_to_alarm(app, ["2"])
        service.wait_notify(1, "the alarm")
        os.kill(service.proc.pid, signal.SIGSTOP)
        try:
            self.desk.kill("Xvfb")
            code = app.wait_exit(10)
        finally:
            os.kill(service.proc.pid, signal.SIGCONT)
        self.assertEqual(1, code, "expected exit status 1 within 10 s, saw %s; stderr %s"
                         % (code, app.stderr_lines()))


class MutterGoes(DisplayGoesCase):
    """GNOME's Wayland session: mutter killed takes its XWayland along."""

    wm = "mutter-wayland"

    def test_mutter_killed_closes_the_notification(self):
        self.display_goes("mutter")


if __name__ == "__main__":
    unittest.main()
