# SPDX-License-Identifier: MIT
"""Where the window opens on a desktop of two monitors (Xorg's dummy driver,
which unlike Xvfb takes a layout of monitors from xrandr): centred on the
primary one, on the part of it its panel leaves free."""

import unittest

from harness import scenario, shells
from harness.desktop import Desktop, wait_until
from harness.twotimers import overlap
from harness.xsession import Monitor

# (what, monitors): the primary one is never the one at 0,0, as on many desks
# where a laptop's screen sits left of the main monitor.
LAYOUTS = (
    ("the right one primary", ("1920x1080+0+0", "*1280x1024+1920+0")),
    ("the smaller one at 0,0, left of the primary", ("1280x1024+0+0", "*1920x1080+1280+0")),
)


class Monitors(scenario.DesktopCase):
    sound = False

    def setUp(self):
        pass  # each layout has a desktop of its own

    def test_opens_centred_on_the_primary_monitor_wherever_the_pointer_is(self):
        for what, layout in LAYOUTS:
            desk = self.enterContext(Desktop(sound=False, monitors=layout))
            monitors = [Monitor(m) for m in layout]
            primary = [m for m in monitors if m.primary][0]
            for pointer in monitors:
                with self.subTest(layout=what, pointer="on the primary" if pointer.primary
                                  else "on the other"):
                    desk.x(["xdotool", "mousemove", str(pointer.x + pointer.w // 2),
                            str(pointer.y + pointer.h // 2)])
                    app = desk.launch()
                    try:
                        self.check_centred(app, primary.rect())
                    finally:
                        app.close()
                        app.wait_exit(10)

    # Where the desktop's panel is: a top bar as GNOME's, a task bar at the
    # bottom as Plasma's, each on the primary monitor alone.
    PANELS = (
        ("a top bar", LAYOUTS[0][1], "top", 32),
        ("a bottom panel", LAYOUTS[1][1], "bottom", 44),
    )

    def test_centred_on_the_work_area_under_openbox(self):
        self.check_work_area("openbox")

    def test_centred_on_the_work_area_under_kwin(self):
        self.check_work_area("kwin_x11")

    def test_centred_on_the_work_area_under_mutter(self):
        self.check_work_area("mutter")

    def test_centred_on_the_work_area_in_gnome_shell(self):
        """GNOME's own top bar on the primary monitor of two, the one on the left."""
        why = shells.unavailable("gnome-wayland")
        if why:
            self.skipTest(why)
        desk = self.enterContext(shells.GnomeShell(wayland=True, more_monitors=("1024x768",)))
        listed = desk.x(["xrandr", "--listmonitors"])
        self.assertIn("Monitors: 2", listed, "expected two monitors on XWayland")
        bar = desk.eval("Main.panel.height")
        app = desk.launch()
        self.check_centred(app, (0, bar, desk.width, desk.height - bar),
                           "the primary monitor below GNOME's top bar")

    def test_centred_on_the_work_area_in_plasma(self):
        """Plasma's own panel along the bottom of the primary of two outputs (the
        left one), the program on XWayland."""
        why = shells.unavailable("plasma-wayland")
        if why:
            self.skipTest(why)
        desk = self.enterContext(shells.Plasma(wayland=True, outputs=2, width=2560, height=800))
        self.assertIn("Monitors: 2", desk.x(["xrandr", "--listmonitors"]),
                      "expected two monitors on XWayland")
        primary = (0, 0, 1280, 800)
        # Where KWin has the panel, once plasmashell has made it: below the free
        # part of the primary output.
        panels = wait_until(lambda: desk.kwin_script(
            "workspace.clientList().filter(c => c.dock && c.x < 1280)"
            ".map(c => [c.x, c.y, c.width, c.height])"), 30, 0.5) or []
        self.assertEqual(1, len(panels), "expected one panel on the primary output, saw %s"
                         % panels)
        px, py, pw, ph = panels[0]
        self.assertEqual(py + ph, primary[3], "expected the panel along the bottom, saw %s"
                         % panels)
        # KWin tells X programs of it in the work area a moment later.
        wait_until(lambda: desk.root_prop("_NET_WORKAREA") not in ("", "0, 0, 2560, 800"), 10)
        app = desk.launch()
        self.check_centred(app, (0, 0, 1280, py), "the primary output above Plasma's panel")

    def check_work_area(self, wm):
        """The window opens centred on what the primary monitor's panel leaves free."""
        for what, layout, edge, thickness in self.PANELS:
            with self.subTest(panel=what):
                desk = self.enterContext(Desktop(sound=False, wm=wm, monitors=layout))
                primary = [Monitor(m) for m in layout if m.startswith("*")][0]
                desk.panel(primary.rect(), edge, thickness)
                x, y, w, h = primary.rect()
                area = (x, y + thickness, w, h - thickness) if edge == "top" else \
                    (x, y, w, h - thickness)
                app = desk.launch()
                try:
                    self.check_centred(app, area, "the primary monitor's work area")
                finally:
                    app.close()
                    app.wait_exit(10)

    def test_a_second_timer_stays_on_the_primary_monitor(self):
        # The primary monitor on the right, beside the seam: the second timer
        # goes beside the first on it, never across to the other one.
        what, layout = LAYOUTS[0]
        desk = self.enterContext(Desktop(sound=False, monitors=layout))
        primary = [Monitor(m) for m in layout if Monitor(m).primary][0]
        mx, my, mw, mh = primary.rect()
        first = desk.launch()
        second = desk.launch()
        try:
            a = first.frame()
            b = wait_until(lambda: (lambda f: f if f[1] == a[1] or f[0] == a[0] else None)(
                second.frame()), 10) or second.frame()
            self.assertTrue(mx <= b[0] and b[0] + b[2] <= mx + mw and my <= b[1]
                            and b[1] + b[3] <= my + mh,
                            "second timer at %s: expected it wholly on the primary monitor %s"
                            % (b, primary.rect()))
            self.assertFalse(overlap(a, b), "second timer at %s over the first at %s" % (b, a))
        finally:
            for app in (first, second):
                app.close()
                app.wait_exit(10)

    def check_centred(self, app, monitor, what="the primary monitor"):
        mx, my, mw, mh = monitor
        fx, fy, fw, fh = app.frame()
        want = (mx + (mw - fw) / 2, my + (mh - fh) / 2)
        # Nothing of it on the other monitor: a window across a seam is cut in two.
        self.assertTrue(mx <= fx and fx + fw <= mx + mw and my <= fy and fy + fh <= my + mh,
                        "frame %dx%d at %d,%d: expected it wholly on %s %s"
                        % (fw, fh, fx, fy, what, monitor))
        self.assertTrue(abs(fx - want[0]) <= 2 and abs(fy - want[1]) <= 2,
                        "frame %dx%d: expected centred at %.1f,%.1f on %s %s, saw it at %d,%d"
                        % (fw, fh, want[0], want[1], what, monitor, fx, fy))


if __name__ == "__main__":
    unittest.main()
