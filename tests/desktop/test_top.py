# SPDX-License-Identifier: MIT
"""TOP ticked by the user moves the window between the layers, in place; and
TOP shows the layer the window manager keeps the window in, whoever asked."""

import json
import os
import unittest

from harness import scenario, shells
from harness.desktop import TITLE, Desktop, wait_until


class Top(scenario.DesktopCase):
    sound = False

    def test_top_moves_the_window_between_layers(self):
        rows = [
            ("click", lambda app: app.click("TOP")),
            ("space", lambda app: app.type("space")),
        ]
        for tag, toggle in rows:
            with self.subTest(tag):
                app = self.launch()
                _, other = self.desk.other_window()
                place = (app.geometry(), app.frame())
                for ticked in (True, False):
                    app.activate()
                    toggle(app)
                    app.wait_for(lambda v: v.top == ticked, "TOP %s by %s"
                                 % ("ticked" if ticked else "cleared", tag))
                    # The box shows the tick at once; the window manager's
                    # answer to the layer request may come a moment later.
                    wait_until(lambda: app.above() == ticked, 2)
                    state = app.net_wm_state()
                    self.assertEqual(ticked, "_NET_WM_STATE_ABOVE" in state,
                                     "TOP %s: expected _NET_WM_STATE_ABOVE %s, saw %s"
                                     % (ticked, "set" if ticked else "clear", sorted(state)))
                    self.assertEqual(place, (app.geometry(), app.frame()),
                                     "TOP %s: expected the window in place (client, frame)"
                                     % ticked)
                    # The layer shows in the stacking: the other window, raised and
                    # active, stays below the timer only while TOP is ticked.
                    app.activate(other)
                    stacking = self.desk.stacking()
                    self.assertEqual(ticked, stacking.index(app.window) > stacking.index(other),
                                     "TOP %s: expected the timer %s the raised other window, "
                                     "saw stacking %s (timer %#x)"
                                     % (ticked, "above" if ticked else "below",
                                        [hex(w) for w in stacking], app.window))
                self.desk.stop(app.proc)


def pager(desk, app, on):
    """Keep Above as a pager or wmctrl asks the window manager for it."""
    desk.x(["wmctrl", "-i", "-r", "%#x" % app.window, "-b", ("add" if on else "remove") + ",above"])


def kwin_menu(desk, app, on):
    """KWin's own Keep Above, the state its window menu's Keep Above Others sets,
    through a KWin script."""
    name = "corvana-keep-above-%s" % ("on" if on else "off")
    path = os.path.join(desk.root, name + ".js")
    with open(path, "w") as f:
        f.write("workspace.clientList().forEach(function (c) {\n"
                "    if (c.caption == %s) c.keepAbove = %s;\n});\n"
                % (json.dumps(TITLE), "true" if on else "false"))
    script = desk.x(["qdbus", "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.loadScript",
                     path, name]).strip()
    desk.x(["qdbus", "org.kde.KWin", "/" + script, "run"])
    desk.x(["qdbus", "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.unloadScript", name])


class FollowsTheWindowManager(scenario.DesktopCase):
    """Keep Above set or cleared from outside (a pager's request, as wmctrl sends
    it, or KWin's own, as its window menu sets it) shows in TOP, and the next
    click on TOP starts from there."""
    sound = False

    def setUp(self):
        pass  # each window manager has a desktop of its own

    def test_top_follows_openbox(self):
        self.check_follows(Desktop(sound=False, wm="openbox"), pager)

    def test_top_follows_kwin(self):
        self.check_follows(Desktop(sound=False, wm="kwin_x11"), kwin_menu)

    def test_top_follows_mutter(self):
        self.check_follows(Desktop(sound=False, wm="mutter"), pager)

    def test_top_follows_gnome_shell_on_x11(self):
        self.check_follows(self.shell(shells.GnomeShell, "gnome-x11", wayland=False), pager)

    def test_top_follows_gnome_shell_on_wayland(self):
        self.check_follows(self.shell(shells.GnomeShell, "gnome-wayland", wayland=True), pager)

    def test_top_follows_plasma_on_x11(self):
        self.check_follows(self.shell(shells.Plasma, "plasma-x11", wayland=False), kwin_menu)

    def test_top_follows_plasma_on_wayland(self):
        self.check_follows(self.shell(shells.Plasma, "plasma-wayland", wayland=True), kwin_menu)

    def shell(self, kind, name, **kw):
        why = shells.unavailable(name)
        if why:
            self.skipTest(why)
        return kind(**kw)

    def check_follows(self, desktop, keep_above):
        self.desk = self.enterContext(desktop)
        wm = self.desk.wm
        app = self.launch()

        def outside(on):
            keep_above(self.desk, app, on)

        def expect(ticked, what):
            app.wait_for(lambda v: v.top == ticked, "%s: TOP %s" % (what, "ticked" if ticked
                                                                     else "clear"))
            self.assertTrue(wait_until(lambda: app.above() == ticked, 3),
                            "%s under %s: expected _NET_WM_STATE_ABOVE %s, saw %s"
                            % (what, wm, "set" if ticked else "clear",
                               sorted(app.net_wm_state())))

        steps = [
            ("kept above from outside", lambda: outside(True), True),
            ("then TOP clicked", lambda: app.click("TOP"), False),
            ("TOP clicked again", lambda: app.click("TOP"), True),
            ("cleared from outside", lambda: outside(False), False),
            ("then TOP clicked", lambda: app.click("TOP"), True),
            ("cleared from outside once more", lambda: outside(False), False),
        ]
        for what, act, ticked in steps:
            act()
            expect(ticked, what)
        # The alarm ticks TOP itself; cleared from outside meanwhile, it is not
        # put back, and the alarm goes on until acknowledged.
        app.type("1", "Return")
        app.wait_for(lambda v: v.top and v.caption == "STP", "the alarm: TOP ticked", 15)
        expect(True, "at the alarm")
        outside(False)
        expect(False, "cleared from outside during the alarm")
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "the alarm acknowledged")
        expect(False, "after the alarm")


if __name__ == "__main__":
    unittest.main()
