# SPDX-License-Identifier: MIT
"""The alarm under GNOME's window manager, mutter, on X11 and as the Wayland
session's compositor (the program on its XWayland), and under its relative
metacity: a minimised window comes back, above the others, and the program
the user types into keeps the keyboard."""

import unittest

import test_attention as attention
import test_notification as notification
from harness.desktop import wait_until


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


class NotificationUnderMutter(notification.NotificationCase):
    """mutter ignores the map request of a minimised window, which the alarm then
    withdraws and maps anew: a click on the notification before or after still brings it."""

    wm = "mutter"
    sound = False

    def test_mutter_a_click_as_the_alarm_brings_the_minimised_timer_gives_it_the_focus(self):
        self.click_at_once_on_the_minimised_timers_alarm()

    def test_mutter_a_click_once_the_alarm_maps_the_timer_anew_gives_it_the_focus(self):
        self.click_at_once_on_the_minimised_timers_alarm(mapped_anew=True)


class MetacityFamily(attention.WhereverTheWindowIs):
    # They show the window before they hear the request, and leave a window in full
    # view unmarked; the urgency hint stays.
    marks_shown_window = False


class UnderMetacity(MetacityFamily):
    wm = "metacity"

    def test_metacity_minimised_window_comes_back_without_the_focus(self):
        self.minimised_comes_back()


class UnderMarco(MetacityFamily):
    wm = "marco"

    def test_marco_minimised_window_comes_back_without_the_focus(self):
        self.minimised_comes_back()


class WaylandSession(OnTopChecks, attention.WhereverTheWindowIs):
    """GNOME's Wayland session, headless. XWayland's root shows no pixels: the
    timer's colour is read from its own window, and whether it is above the other
    window from the stacking."""

    wm = "mutter-wayland"

    def launch(self, **kw):
        # The platform the program chooses itself in a Wayland session with XWayland.
        kw["extra_env"] = dict(kw.get("extra_env") or {}, QT_QPA_PLATFORM="")
        return super().launch(**kw)

    def test_wayland_session_minimised_window_comes_back_without_the_focus(self):
        self.minimised_comes_back()

    def test_wayland_session_alarm_puts_the_window_above_a_focused_one(self):
        self.covered_comes_on_top()

    def test_wayland_session_notification_shows_until_acknowledged(self):
        dunst = attention.Dunst(self.desk)
        bus = attention.NotificationBus(self.desk)
        app = self.launch()
        self.run_to_alarm(app, ["2"])
        self.assertTrue(wait_until(lambda: [n["id"] is not None for n in bus.notifications()]
                                   == [True], 5),
                        "expected one notification taken by dunst, the bus carried %s"
                        % bus.notifications())
        n = bus.notifications()[0]
        self.assertEqual((attention.ANNOUNCEMENT, 2), (n["summary"], n["urgency"]),
                         "expected the critical notification")
        self.assertTrue(wait_until(lambda: dunst.displayed() == 1, 3),
                        "expected dunst to show it, it shows %s" % dunst.displayed())
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "the alarm acknowledged")
        self.assertTrue(wait_until(lambda: bus.closed() == [n["id"]] and dunst.displayed() == 0,
                                   3), "expected the notification closed after the click, "
                        "saw CloseNotification %s, %s showing" % (bus.closed(),
                                                                  dunst.displayed()))


if __name__ == "__main__":
    unittest.main()
