# SPDX-License-Identifier: MIT
"""The alarm reaches the user wherever the window is: minimised during the
run, it comes back on screen above the others at zero; it asks the desktop
for attention (the taskbar flash, under X the urgency of
_NET_WM_STATE_DEMANDS_ATTENTION) until acknowledged; and in both the keyboard
focus stays with the program the user is in."""

import re
import time
import unittest

import winedesk
import winescenario
from harness.xsession import HarnessError, wait_until

DEMANDS_ATTENTION = "_NET_WM_STATE_DEMANDS_ATTENTION"
HIDDEN = "_NET_WM_STATE_HIDDEN"
# The alarm starts within the tick that ends the run; a user would call a
# window that took longer than this to appear lost.
NOTICED_S = 2.0
# How long a restored window takes to settle (refusing activation meanwhile).
SETTLING_S = 1.5


class FluxboxDesktop(winedesk.WineDesktop):
    """The Wine desktop under fluxbox.

    Wine 8 turns FlashWindowEx into a _NET_WM_STATE_DEMANDS_ATTENTION request
    that only window managers listening for SubstructureNotify on the root
    window receive; fluxbox does, openbox and i3 do not (the same request
    sent with SubstructureRedirect, as wmctrl sends it, works in openbox)."""

    def _start_wm(self):
        self.spawn("fluxbox", ["fluxbox"])
        if not wait_until(lambda: "window id" in self.x(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False), 15):
            raise HarnessError("fluxbox did not come up")


class Attention(winescenario.WineCase):
    sound = False

    def open_desktop(self, width, height, sound):
        if self._testMethodName.startswith("test_attention_"):
            desk = FluxboxDesktop(sound=sound, width=width, height=height)
            desk.__enter__()
            self.addCleanup(desk.close)
            return desk
        return super().open_desktop(width, height, sound)

    def presence(self):
        """IsIconic, IsWindowVisible and the foreground window, read in the prefix."""
        return self.desk.probe.ask(b"presence\n", "the window's presence")

    def wm_state(self, app):
        """ICCCM WM_STATE as the window manager sets it: "Normal" or "Iconic"."""
        out = self.desk.x(["xprop", "-id", str(app.window), "WM_STATE"], check=False)
        m = re.search(r"window state: (\w+)", out)
        return m.group(1) if m else None

    def map_state(self, app):
        out = self.desk.x(["xwininfo", "-id", str(app.window)], check=False)
        m = re.search(r"Map State: (\w+)", out)
        return m.group(1) if m else None

    def counting_behind(self, app, digits):
        """Starts a run, then hands the focus to another program's window.

        The run leaves a few seconds for the checks made while it counts: on a
        loaded machine each round trip to the window manager or Wine takes up
        to a second."""
        _, other = self.desk.other_window()
        self.start_countdown(app, digits)
        app.activate(other)
        return other

    def assertFocusStays(self, app, other, what):
        self.assertEqual(other, self.desk.active_window(), "%s: expected the other window "
                         "to stay active, saw %#x (timer %#x)"
                         % (what, self.desk.active_window() or 0, app.window))
        self.assertEqual(other, self.desk.focus_window(), "%s: expected the keyboard focus "
                         "to stay with the other window, saw %#x"
                         % (what, self.desk.focus_window() or 0))
        self.assertFalse(self.presence()["foreground_is_main"],
                         "%s: expected the timer not to be Windows' foreground window" % what)

    def test_minimised_window_comes_back_on_top_at_zero_without_the_focus(self):
        app = self.launch()
        app.click("Mute")
        app.wait_for(lambda v: v.mute, "Mute ticked")
        other = self.counting_behind(app, ["6"])
        place = app.geometry()
        self.desk.x(["xdotool", "windowminimize", "--sync", str(app.window)])
        self.assertTrue(wait_until(lambda: self.presence()["iconic"], 5),
                        "expected IsIconic once the window manager minimised the window, "
                        "saw %s" % self.presence())
        self.assertEqual("Iconic", self.wm_state(app), "minimised: WM_STATE")
        self.assertIn(HIDDEN, app.net_wm_state(), "minimised: _NET_WM_STATE")
        # Still minimised while it counts: nothing shows it before the end.
        v = app.view()
        self.assertEqual("STP", v.caption, "expected the run going while minimised, saw %s"
                         % v.summary())
        self.assertTrue(self.presence()["iconic"], "expected the window minimised until zero")

        self.run_to_alarm(app, start=lambda: None)
        shown = wait_until(lambda: not self.presence()["iconic"] and self.wm_state(app) ==
                           "Normal", NOTICED_S)
        p = self.presence()
        self.assertTrue(shown, "expected the alarm to restore the window within %.1f s: saw "
                        "IsIconic %s, WM_STATE %s, _NET_WM_STATE %s"
                        % (NOTICED_S, p["iconic"], self.wm_state(app),
                           sorted(app.net_wm_state())))
        self.assertTrue(p["visible"], "expected the restored window visible")
        self.assertEqual("IsViewable", self.map_state(app), "the X window at the alarm")
        state = app.net_wm_state()
        self.assertNotIn(HIDDEN, state, "at the alarm: _NET_WM_STATE")
        self.assertIn("_NET_WM_STATE_ABOVE", state, "at the alarm: _NET_WM_STATE")
        stacking = self.desk.stacking()
        self.assertGreater(stacking.index(app.window), stacking.index(other),
                           "expected the timer stacked above the other window, saw %s"
                           % [hex(w) for w in stacking])
        # Wine maps it first where Windows keeps minimised windows, then moves it back.
        self.assertTrue(wait_until(lambda: app.geometry() == place, NOTICED_S),
                        "expected the window back at %s, saw %s" % (place, app.geometry()))
        self.assertFocusStays(app, other, "at the alarm")
        # On screen: the root window's pixels where the timer is flash red, muted or not.
        app.wait_colour("red", "the alarm's red on screen", timeout=4)
        self.assertFlashes(app.watch_colours(3.2), "the restored alarm")
        self.assertFocusStays(app, other, "during the alarm")
        # Settled, it is an ordinary window again: on the taskbar and the pager.
        self.assertTrue(wait_until(lambda: not {"_NET_WM_STATE_SKIP_TASKBAR",
                                                "_NET_WM_STATE_SKIP_PAGER"} &
                                   app.net_wm_state(), NOTICED_S),
                        "expected the window back on the taskbar during the alarm, saw "
                        "_NET_WM_STATE %s" % sorted(app.net_wm_state()))

    def test_attention_is_asked_at_the_alarm_and_withdrawn_when_acknowledged(self):
        # (where the window is at zero, by when the call must show): a restored window
        # asks again once it has settled, as some window managers pass over a call from
        # a window just leaving the iconic state.
        rows = [("behind another window", False, NOTICED_S),
                ("minimised", True, NOTICED_S + SETTLING_S)]
        for tag, minimised, within in rows:
            with self.subTest(tag):
                app = self.launch()
                other = self.counting_behind(app, ["6"])
                if minimised:
                    self.desk.x(["xdotool", "windowminimize", "--sync", str(app.window)])
                # Counting asks for nothing.
                self.assertNotIn(DEMANDS_ATTENTION, app.net_wm_state(), "%s, counting" % tag)

                self.run_to_alarm(app, start=lambda: None)
                asked = wait_until(lambda: DEMANDS_ATTENTION in app.net_wm_state(), within)
                self.assertTrue(asked, "%s: expected %s within %.1f s of the alarm, saw "
                                "_NET_WM_STATE %s" % (tag, DEMANDS_ATTENTION, within,
                                                      sorted(app.net_wm_state())))
                self.assertFocusStays(app, other, "%s, asking for attention" % tag)
                # It stays asked for while the alarm goes on.
                time.sleep(1.2)
                self.assertIn(DEMANDS_ATTENTION, app.net_wm_state(),
                              "%s, a second into the alarm" % tag)

                app.click("RUN")
                app.wait_for(lambda v: v.caption == "RUN", "RUN to acknowledge")
                self.assertTrue(wait_until(lambda: DEMANDS_ATTENTION not in
                                           app.net_wm_state(), NOTICED_S),
                                "%s: expected %s withdrawn once acknowledged, saw "
                                "_NET_WM_STATE %s" % (tag, DEMANDS_ATTENTION,
                                                      sorted(app.net_wm_state())))
                # Back in the other program, nothing asks again.
                app.activate(other)
                time.sleep(0.6)
                self.assertNotIn(DEMANDS_ATTENTION, app.net_wm_state(),
                                 "%s, after acknowledging" % tag)
                app.close()
                self.assertEqual(0, app.wait_exit(10), "%s: the timer closed" % tag)

if __name__ == "__main__":
    unittest.main()
