# SPDX-License-Identifier: MIT
"""The window as it first appears, and what the boxes and buttons do to the focus."""

import unittest

import winescenario
from harness.desktop import CLIENT_H, CLIENT_W, CONTROLS, TITLE, wait_until

# Control names of the window and the desktop tests' names of their places.
PLACES = {"LabHH": "HH", "LabMM": "MM", "LabSS": "SS", "BtnStart": "RUN", "BtnClear": "CLR",
          "CBTop": "TOP", "CBMute": "Mute"}
COLONS = {"Label1": (48, 1, 10, 33), "Label2": (98, 1, 10, 33)}


class StartUp(winescenario.WineCase):
    sound = False

    def test_window_is_fixed_and_centred(self):
        app = self.launch()
        v = app.view()
        self.assertEqual((TITLE, "TMainForm"), (v.data["title"], v.data["class"]),
                         "title and window class")
        name = self.desk.xprop(app.window, "_NET_WM_NAME")
        self.assertEqual('"%s"' % TITLE, name, "X window title")
        x, y, w, h = app.geometry()
        self.assertEqual((CLIENT_W, CLIENT_H), (w, h), "client area on X")
        self.assertEqual([x, y, CLIENT_W, CLIENT_H], v.data["client"],
                         "client area as Windows sees it, in root coordinates")
        self.assertEqual((False, True, False),
                         (v.data["maximizebox"], v.data["minimizebox"], v.data["sizebox"]),
                         "window style: (maximise box, minimise box, sizing border)")
        hints = app.normal_hints()
        self.assertEqual({"minimum": (w, h), "maximum": (w, h)}, hints, "WM_NORMAL_HINTS")
        actions = app.allowed_actions()
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        self.assertEqual(set(), {a for a in actions if "MAXIMIZE" in a},
                         "expected no maximise action, saw %s" % sorted(actions))

        ax, ay, aw, ah = self.desk.workarea()
        fx, fy, fw, fh = app.frame()
        self.assertNotEqual((fw, fh), (w, h), "expected the window manager to frame the window")
        # Windows centres its own frame, which is a little larger than openbox's.
        want = (ax + (aw - fw) / 2, ay + (ah - fh) / 2)
        self.assertTrue(abs(fx - want[0]) <= 4 and abs(fy - want[1]) <= 4,
                        "frame %dx%d: expected centred at %.1f,%.1f in the work area %s, saw "
                        "it at %d,%d" % (fw, fh, want[0], want[1], (ax, ay, aw, ah), fx, fy))

    def test_controls_at_rest(self):
        app = self.launch()
        v = app.view()
        self.assertEqual(["00", ":", "00", ":", "00"], v.labels(), v.summary())
        self.assertEqual(["RUN", "CLR"], v.buttons())
        self.assertShows(v, time="00:00:00", caption="RUN", top=False, mute=False,
                         what="at start")
        self.assertEqual("TOP", v.focus, "focus at start: saw %s" % v.summary())
        self.assertFalse(app.above(), "expected the normal layer at start")
        self.assertFalse(v.data["topmost"], "expected no WS_EX_TOPMOST at start")

        cx, cy, _, _ = v.data["client"]
        places = {n: CONTROLS[p] for n, p in PLACES.items()}
        places.update(COLONS)
        for name, (x, y, w, h) in sorted(places.items()):
            c = v.control(name)
            with self.subTest(name):
                self.assertEqual([x, y, w, h], [c["rect"][0] - cx, c["rect"][1] - cy,
                                                c["rect"][2], c["rect"][3]],
                                 "%s: place in the client area" % name)
                self.assertEqual(name.startswith(("CB", "Btn")), c["tabstop"],
                                 "%s: the boxes and buttons are tab stops, the labels not"
                                 % name)
        kinds = {n: (v.control(n)["class"].lower()) for n in PLACES}
        self.assertEqual({"static"}, {kinds[n] for n in ("LabHH", "LabMM", "LabSS")})
        self.assertEqual({"button"}, {kinds[n] for n in ("BtnStart", "BtnClear", "CBTop",
                                                         "CBMute")})

    def test_scaled_to_the_dpi(self):
        for dpi in (120, 144):
            with self.subTest("%d dpi" % dpi):
                self.desk.set_dpi(dpi)
                app = self.launch()
                v = app.view()

                def scaled(n):
                    return (n * dpi + 48) // 96

                self.assertEqual((scaled(CLIENT_W), scaled(CLIENT_H)), app.geometry()[2:],
                                 "client area at %d dpi" % dpi)
                cx, cy, _, _ = v.data["client"]
                for name, (x, y, w, h) in (("LabSS", CONTROLS["SS"]),
                                           ("CBMute", CONTROLS["Mute"])):
                    c = v.control(name)
                    # Mute ends at the window's scaled edge, whatever its own
                    # width rounds to.
                    width = min(scaled(w), scaled(CLIENT_W) - scaled(x))
                    self.assertEqual([scaled(x), scaled(y), width, scaled(h)],
                                     [c["rect"][0] - cx, c["rect"][1] - cy, *c["rect"][2:]],
                                     "%s at %d dpi" % (name, dpi))
                ax, ay, aw, ah = self.desk.workarea()
                fx, fy, fw, fh = app.frame()
                self.assertTrue(abs(fx - (ax + (aw - fw) / 2)) <= 4, "centred at %d dpi" % dpi)
                app.close()
                self.assertEqual(0, app.wait_exit(10))

    def test_tab_space_and_clicks_and_the_focus(self):
        app = self.launch()
        place = (app.geometry(), app.frame())
        steps = [
            # tag, do, focus after, (TOP, Mute) after, above after
            ("Tab to Mute", lambda: app.type("Tab"), "Mute", (False, False), False),
            ("Space ticks Mute", lambda: app.keys("space"), "Mute", (False, True), False),
            ("Shift+Tab back to TOP", lambda: app.keys("shift+Tab"), "TOP", (False, True),
             False),
            ("Space ticks TOP", lambda: app.keys("space"), "TOP", (True, True), True),
            ("clicking CLR keeps the focus", lambda: app.click("CLR"), "TOP", (True, True),
             True),
            ("clicking Mute takes the focus", lambda: app.click("Mute"), "Mute", (True, False),
             True),
            ("clicking RUN keeps the focus", lambda: app.click("RUN"), "Mute", (True, False),
             True),
        ]
        for tag, do, focus, boxes, above in steps:
            with self.subTest(tag):
                do()
                if tag.startswith("clicking RUN"):
                    # Nothing is entered: RUN warns. Enter closes the box again.
                    app.wait_for(lambda v: v.warning is not None, "the warning box")
                    app.keys("Return")
                    app.wait_for(lambda v: v.warning is None, "the warning box to close")
                v = app.wait_for(lambda v: v.focus == focus and (v.top, v.mute) == boxes,
                                 "%s: focus %s, (TOP, Mute) %s" % (tag, focus, boxes), timeout=3)
                self.assertEqual(above, app.above(), "%s: _NET_WM_STATE %s"
                                 % (tag, sorted(app.net_wm_state())))
                self.assertEqual(above, v.data["topmost"], "%s: WS_EX_TOPMOST" % tag)
                self.assertEqual(place, (app.geometry(), app.frame()),
                                 "%s: expected the window not to move" % tag)
        app.keys("space")
        app.wait_for(lambda v: v.mute, "Space ticks Mute again")
        app.click("TOP")
        app.wait_for(lambda v: v.top is False, "a click clears TOP")
        self.assertFalse(app.above(), "expected TOP cleared to leave the above layer")

    def test_top_follows_another_program(self):
        """Another program moves the window into or out of the topmost layer:
        TOP shows it, and the next click starts from there. (Wine 8 does not
        pass on the X window manager's Keep Above: that stays Linux's.)"""
        app = self.launch()

        def outside(request):
            self.desk.probe.ask(request.encode() + b"\n", "the window moved by another program")

        steps = [
            ("made topmost by another program", lambda: outside("topmost"), True),
            ("then TOP clicked", lambda: app.click("TOP"), False),
            ("TOP clicked again", lambda: app.click("TOP"), True),
            ("taken out by another program", lambda: outside("notopmost"), False),
            ("then TOP clicked", lambda: app.click("TOP"), True),
        ]
        for what, act, ticked in steps:
            act()
            app.wait_for(lambda v: v.top == ticked and v.data["topmost"] == ticked,
                         "%s: TOP and WS_EX_TOPMOST %s" % (what, ticked), timeout=5)
            self.assertTrue(wait_until(lambda: app.above() == ticked, 3),
                            "%s: expected _NET_WM_STATE_ABOVE %s, saw %s"
                            % (what, "set" if ticked else "clear", sorted(app.net_wm_state())))


if __name__ == "__main__":
    unittest.main()
