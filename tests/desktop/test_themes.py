# SPDX-License-Identifier: MIT
"""Enter under the platform themes of the common desktops: it starts a run and
never toggles the focused box, though GNOME's and GTK's themes let Enter press
buttons."""

import time
import unittest

from harness import scenario

GTK_PLUGIN = "libqgtk3.so"


class Themes(scenario.DesktopCase):
    def test_enter_on_gtk_family_desktops(self):
        self.check_enter([
            # tag, environment, loads Qt's GTK theme plugin
            ("GNOME", {"XDG_CURRENT_DESKTOP": "GNOME"}, True),
            ("ubuntu:GNOME", {"XDG_CURRENT_DESKTOP": "ubuntu:GNOME"}, True),
            ("XFCE", {"XDG_CURRENT_DESKTOP": "XFCE"}, True),
            ("MATE", {"XDG_CURRENT_DESKTOP": "MATE"}, True),
            ("X-Cinnamon", {"XDG_CURRENT_DESKTOP": "X-Cinnamon"}, True),
        ])

    def test_enter_under_themes_chosen_by_name(self):
        self.check_enter([
            ("gtk3", {"QT_QPA_PLATFORMTHEME": "gtk3"}, True),
            # What GNOME users get without Qt's GTK theme installed.
            ("gnome, Qt's own", {"QT_QPA_PLATFORMTHEME": "gnome"}, False),
            ("KDE", {"XDG_CURRENT_DESKTOP": "KDE"}, False),
        ])

    def check_enter(self, rows):
        for tag, env, gtk in rows:
            with self.subTest(tag):
                app = self.launch(extra_env=env)
                try:
                    self.enter_on_each_box(app, tag, gtk)
                finally:
                    # A window left on top would take the next row's clicks.
                    self.desk.stop(app.proc)

    def enter_on_each_box(self, app, tag, gtk):
        # A row that means the GTK theme must really have it.
        self.assertEqual(gtk, self.maps(app.pid, GTK_PLUGIN), "%s: expected %s %s"
                         % (tag, GTK_PLUGIN, "loaded" if gtk else "not loaded"))

        app.type("2")
        v = app.wait_for(lambda v: v.time == "00:00:02", "00:00:02 typed on TOP")
        self.assertEqual("TOP", v.focus, "%s: focus at start: %s" % (tag, v.summary()))
        app.keys("Return")
        v = app.wait_for(lambda v: v.caption == "STP", "Return on TOP to start")
        self.assertShows(v, top=False, mute=False, what="%s: Return on TOP" % tag)
        self.assertFalse(app.above(), "%s: expected the window in the normal layer after "
                         "Return on TOP, saw %s" % (tag, sorted(app.net_wm_state())))
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "STP to stop the run")

        app.keys("Tab", "1")
        v = app.wait_for(lambda v: v.time == "00:00:01", "00:00:01 typed on Mute")
        self.assertEqual("Mute", v.focus, "%s: focus after Tab: %s" % (tag, v.summary()))
        rec = self.desk.record().start()
        app.keys("KP_Enter")
        v = app.wait_for(lambda v: v.caption == "STP", "keypad Enter on Mute to start")
        self.assertShows(v, mute=False, what="%s: keypad Enter on Mute" % tag)
        self.run_to_alarm(app, start=lambda: None)
        time.sleep(1.3)
        rec.stop(tail=0.2)
        self.assertTones(rec, "%s: the alarm after keypad Enter on Mute" % tag, least=2)

    @staticmethod
    def maps(pid, library):
        with open("/proc/%d/maps" % pid) as f:
            return any(library in line for line in f)


if __name__ == "__main__":
    unittest.main()
