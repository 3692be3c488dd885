# SPDX-License-Identifier: MIT
"""The alarm in real desktop shells, as their users have them: GNOME Shell 43
(its headless Wayland session, the timer on its XWayland, and on X11) and Plasma
5.27 (KWin and plasmashell on X11), each the notification service that shows
"Time is up". What the user does on the notification leaves them where they
were: after Stop, or the popup's close button, the keys they type go on into
the window they were typing in, also when the alarm brought the timer from
another workspace. GNOME shows the alarm's own notification first,
before its banner for the window asking for attention, and a click on it in the
clock's drop-down brings the timer with the keyboard as the banner's click does."""

import time
import unittest

from harness import scenario
from harness.desktop import HarnessError, wait_until
from harness.orca import Orca
from harness.shells import GnomeShell, Plasma, unavailable
from test_attention import urgent

ALARM = "Time is up"
# What a user waits for a notification, or for the window to come forward.
SHOWN_S = 5.0


def skip_without(kind):
    why = unavailable(kind)
    return unittest.skipIf(why, why)


class ShellCase(scenario.DesktopCase):
    sound = False
    kind = ""

    def open_desktop(self, width, height, sound):
        try:
            return self.enterContext(self.session(width, height, sound))
        except HarnessError as e:
            # A container without a seat, a GPU or the rights a compositor asks for.
            self.skipTest("%s cannot run here: %s" % (self.kind, str(e)[:400]))

    def launch(self, **kw):
        # The platform the program chooses itself (XWayland in a Wayland session).
        kw["extra_env"] = dict(kw.get("extra_env") or {}, QT_QPA_PLATFORM="")
        return super().launch(**kw)

    def typing_elsewhere(self, app, editor=None, away=False):
        """The user types into another application's window (editor, one from before,
        or a new one) while the timer counts down: (window, typed), typed() listing
        the keys that window has had. Away, the user has gone on to the next
        workspace with that window, the timer left behind."""
        other, typed = editor or self.desk.typing_window("Editor")[1:]
        self.start_countdown(app, ["7" if away else "3"])
        if away:
            self.to_next_workspace(app, other)
        # Off the screen's middle, where the timer is.
        x, y, w, h = self.desk.geometry(other)
        self.desk.click(x + w // 4, y + h // 4)
        self.assertTrue(wait_until(lambda: self.desk.active_window() == other, SHOWN_S),
                        "expected the other window active after a click on it")
        # XWayland hands the keyboard over a moment after the shell activates the
        # window: the user types until the window shows the key.
        before = len(typed())

        def took_a_key():
            if typed()[before:]:
                return True
            self.desk.key("a")
            return wait_until(lambda: typed()[before:], 0.3)
        self.assertTrue(wait_until(took_a_key, SHOWN_S),
                        "expected the other window to take typing")
        self.assertEqual({"a"}, set(typed()[before:]), "expected the keys typed in the other "
                         "window")
        return other, typed

    def current_workspace(self):
        # mutter through XWayland tells none until the user changes workspace.
        return self.desk.x(["xdotool", "get_desktop"], check=False).strip() or "0"

    def to_next_workspace(self, app, other):
        self.desk.x(["xdotool", "set_num_desktops", "2"])
        self.assertTrue(wait_until(lambda: self.desk.x(
            ["xdotool", "get_num_desktops"]).strip() not in ("", "0", "1"), SHOWN_S),
            "expected a second workspace")
        here = int(self.current_workspace())
        there = 1 - here if here < 2 else 0
        self.desk.x(["xdotool", "set_desktop_for_window", str(other), str(there)])
        self.desk.x(["xdotool", "set_desktop", str(there)])
        self.assertTrue(wait_until(lambda: self.current_workspace() == str(there), SHOWN_S),
                        "expected the user on the next workspace")
        self.assertEqual(str(here), self.desk.x(["xdotool", "get_desktop_for_window",
                                                 str(app.window)]).strip(),
                         "expected the timer left on the workspace before")

    def assertKeysGoOn(self, other, typed, what):
        """The user's next keys reach the window they were typing in."""
        before = len(typed())
        self.desk.key("b", "c")
        got = wait_until(lambda: typed()[before:] == ["b", "c"], SHOWN_S)
        self.assertTrue(got, "%s: expected the keys typed next in the other window %#x, it had "
                        "%s; the focus is on %#x" % (what, other, typed()[before:],
                                                     self.desk.focus_window() or 0))


class GnomeCase(ShellCase):
    wayland = True

    def session(self, width, height, sound):
        return GnomeShell(wayland=self.wayland, sound=sound, width=width, height=height)

    def to_next_workspace(self, app, other):
        """Through the shell: mutter through XWayland takes no workspace requests from X
        clients and tells the workspace in view only once the user has changed it."""
        window = ("global.get_window_actors().map(a => a.meta_window)"
                  ".find(w => w.get_description() == '%#x')")
        self.desk.eval("%s.change_workspace_by_index(1, true); global.workspace_manager"
                       ".get_workspace_by_index(1).activate(global.get_current_time()); true"
                       % (window % other))
        self.assertTrue(wait_until(lambda: self.desk.eval(
            "global.workspace_manager.get_active_workspace_index()") == 1, SHOWN_S),
            "expected the user on the next workspace")
        self.assertEqual(0, self.desk.eval("%s.get_workspace().index()" % (window % app.window)),
                         "expected the timer left on the workspace before")

    def banner_at_the_alarm(self, app):
        """The first banner the alarm brings, as the user sees it."""
        self.run_to_alarm(app, start=lambda: None)
        return wait_until(self.desk.banners, SHOWN_S)

    def notification_first(self):
        """At the alarm the banner is the alarm's, with its Stop, and the shell's own
        banner for the window asking for attention waits behind it; the window still
        asks (the urgency hint, which the dash and the overview show)."""
        app = self.launch()
        self.typing_elsewhere(app)
        shown = self.banner_at_the_alarm(app)
        self.assertTrue(shown, "expected a banner at the alarm")
        self.assertEqual((ALARM, ["Stop"]), (shown[0]["title"],
                                             [a["label"] for a in shown[0]["actions"]]),
                         "expected the alarm's notification shown first, saw %s, and waiting "
                         "%s" % (shown, self.desk.queued()))
        self.assertTrue(wait_until(lambda: urgent(self.desk, app.window)[0], SHOWN_S),
                        "expected the window to ask for attention too")
        self.assertTrue(wait_until(lambda: any("is ready" in body for _, body in
                                               self.desk.notifications()), SHOWN_S),
                        "expected the shell's own banner for the window waiting, the tray "
                        "holds %s" % self.desk.notifications())
        self.assertEqual(ALARM, self.desk.banners()[0]["title"],
                         "expected the alarm's banner still showing while the user is away")

    def stop_on_the_banner(self):
        # Last, the timer from another workspace, brought to the user's for the alarm.
        editor = self.desk.typing_window("Editor")[1:]
        for away in (False, True):
            with self.subTest("the timer from another workspace" if away else "here"):
                app = self.launch()
                self.stop_on_the_banner_row(app, editor, away)
                self.desk.stop(app.proc)

    def stop_on_the_banner_row(self, app, editor, away):
        other, typed = self.typing_elsewhere(app, editor, away)
        self.banner_at_the_alarm(app)
        # Whatever banner comes first, the user moves the mouse until the alarm's shows.
        moves = iter(range(10**6))

        def stop_shown():
            found = [a for b in self.desk.banners() for a in b["actions"] if a["label"] == "Stop"]
            if not found:
                self.desk.move_pointer(600 + next(moves) % 2 * 40, 600)
            return found
        stop = wait_until(stop_shown, 2 * SHOWN_S, 0.3)
        self.assertTrue(stop, "expected the alarm's banner with Stop, saw %s"
                        % self.desk.banners())
        x, y, w, h = stop[0]["rect"]
        self.desk.click(x + w // 2, y + h // 2)
        app.wait_for(lambda v: v.caption == "RUN", "the alarm acknowledged by Stop",
                     timeout=SHOWN_S)
        self.assertKeysGoOn(other, typed, "after Stop on the banner")

    def click_in_the_message_list(self):
        """The clock's drop-down lists "Time is up"; a click on it closes the list and
        brings the timer with the keyboard, the alarm still on."""
        app = self.launch()
        self.typing_elsewhere(app)
        self.assertTrue(self.banner_at_the_alarm(app), "expected a banner at the alarm")
        self.desk.open_message_list()
        entry = [e for e in self.desk.listed() if e["title"] == ALARM]
        self.assertTrue(entry, "expected the alarm in the list, saw %s" % self.desk.listed())
        x, y, w, h = entry[0]["rect"]
        self.desk.click(x + w // 3, y + h // 2)
        self.assertTrue(wait_until(lambda: self.desk.message_list_open() is False, SHOWN_S),
                        "expected the drop-down closed by the click")
        self.assertTrue(wait_until(lambda: (self.desk.active_window(), self.desk.focus_window())
                                   == (app.window, app.window), SHOWN_S),
                        "expected the timer %#x active with the focus after the click, saw "
                        "active %#x, focus %#x (the shell's: %s), the tray holding %s"
                        % (app.window, self.desk.active_window() or 0,
                           self.desk.focus_window() or 0, self.desk.eval(
                               "global.display.focus_window?.title ?? null"),
                           self.desk.notifications()))
        self.assertEqual("STP", app.view().caption, "expected the alarm still on")
        # The keyboard reaches the timer: Space on STP, which the alarm's start focused.
        self.desk.key("space")
        app.wait_for(lambda v: v.caption == "RUN", "Space typed to acknowledge")


@skip_without("gnome-wayland")
class GnomeWayland(GnomeCase):
    kind = "gnome-wayland"

    def test_gnome_wayland_the_alarms_notification_shows_before_the_windows_banner(self):
        self.notification_first()

    def test_gnome_wayland_stop_on_the_banner_leaves_the_keyboard_where_it_was(self):
        self.stop_on_the_banner()

    def test_gnome_wayland_a_click_in_the_message_list_brings_the_timer(self):
        self.click_in_the_message_list()


@skip_without("gnome-x11")
class GnomeX11(GnomeCase):
    kind = "gnome-x11"
    wayland = False

    def test_gnome_x11_the_alarms_notification_shows_before_the_windows_banner(self):
        self.notification_first()

    def test_gnome_x11_stop_on_the_banner_leaves_the_keyboard_where_it_was(self):
        self.stop_on_the_banner()

    def test_gnome_x11_a_click_in_the_message_list_brings_the_timer(self):
        self.click_in_the_message_list()

    # Orca reads the shell's banner, "Time is up 00:00:02": the timer says nothing more.
    def test_gnome_x11_time_is_up_heard_once_with_orca(self):
        reader = Orca(self.desk).start()
        app = self.launch()
        app.activate()
        reader.wait_keys(lambda: app.keys("shift"))
        mark = reader.mark()
        app.keys("2", "Return")
        reader.wait_said(mark, lambda s: "Time is up" in s, "the alarm")
        time.sleep(2)
        self.assertEqual(["Time is up 00:00:02."],
                         [s for s in reader.said_since(mark) if "Time is up" in s],
                         "what Orca said at the alarm")


class PlasmaCase(ShellCase):
    wayland = False

    def session(self, width, height, sound):
        return Plasma(wayland=self.wayland, sound=sound, width=width, height=height)

    def stop_and_close_on_the_popup(self):
        # Stop acknowledges the alarm; the close button only closes the popup. Last,
        # the other window fullscreen, as a video or a talk would be: it stays in front.
        editor = self.desk.typing_window("Editor")[1:]
        # The timer from another workspace is brought to the user's for the alarm: it
        # gets no place in the line for the focus there.
        rows = [("Stop", "RUN", False, False), ("close", "STP", False, False),
                ("Stop", "RUN", False, True), ("Stop", "RUN", True, False)]
        for control, caption, fullscreen, away in rows:
            what = control + (" over a fullscreen window" if fullscreen else "") + (
                ", the timer from another workspace" if away else "")
            with self.subTest(what):
                if fullscreen:
                    self.desk.x(["wmctrl", "-i", "-r", "%#x" % editor[0], "-b",
                                 "add,fullscreen"])
                    self.assertTrue(wait_until(lambda: self.fullscreen(editor[0]), SHOWN_S),
                                    "expected the other window fullscreen")
                app = self.launch()
                other, typed = self.typing_elsewhere(app, editor, away)
                self.run_to_alarm(app, start=lambda: None)
                self.assertTrue(wait_until(lambda: len(self.desk.popups()) == 1, SHOWN_S),
                                "expected the alarm's popup, saw %s" % self.desk.popups())
                self.desk.click_popup(control)
                self.assertTrue(wait_until(lambda: not self.desk.popups(), SHOWN_S),
                                "%s: expected the popup gone" % what)
                app.wait_for(lambda v: v.caption == caption, "%s: caption %s after the click"
                             % (what, caption), timeout=SHOWN_S)
                self.assertKeysGoOn(other, typed, "after %s on the popup" % what)
                if fullscreen:
                    stacking = self.desk.stacking()
                    self.assertGreater(stacking.index(other), stacking.index(app.window),
                                       "%s: expected the fullscreen window still above the "
                                       "timer" % what)
                self.desk.stop(app.proc)

    def fullscreen(self, window):
        x, y, w, h = self.desk.geometry(window)
        return (w, h) == (self.desk.width, self.desk.height)


@skip_without("plasma-x11")
class PlasmaX11(PlasmaCase):
    kind = "plasma-x11"

    def test_plasma_x11_stop_and_close_on_the_popup_leave_the_keyboard_where_it_was(self):
        self.stop_and_close_on_the_popup()


@skip_without("plasma-wayland")
class PlasmaWayland(PlasmaCase):
    """kwin_wayland with XWayland, the timer on X11 through it; clicks and keys through
    KWin's fake input."""

    kind = "plasma-wayland"
    wayland = True

    def test_plasma_wayland_stop_and_close_on_the_popup_leave_the_keyboard_where_it_was(self):
        self.stop_and_close_on_the_popup()


if __name__ == "__main__":
    unittest.main()
