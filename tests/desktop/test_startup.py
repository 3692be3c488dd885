# SPDX-License-Identifier: MIT
"""The window as it first appears."""

import os
import unittest

from harness import scenario
from harness.desktop import CLIENT_H, CLIENT_W, TITLE

SANITIZERS = ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")


def flags(options):
    """A sanitizer's options as it reads them: the last setting of each flag counts."""
    return dict(pair.split("=", 1) for pair in options.split(":") if "=" in pair)


class StartUp(scenario.DesktopCase):
    sound = False

    def test_window_is_fixed_and_centred(self):
        # Centring must follow the screen it is on, not a remembered place.
        for size in ((1280, 800), (1024, 768)):
            with self.subTest(screen="%dx%d" % size):
                desk = self.desk if size == self.size else self.open_desktop(*size, sound=False)
                self.check_fixed_and_centred(desk, desk.launch())

    def check_fixed_and_centred(self, desk, app):
        name = desk.xprop(app.window, "_NET_WM_NAME")
        self.assertEqual('"%s"' % TITLE, name, "window title: expected %r, saw %s"
                         % (TITLE, name))
        x, y, w, h = app.geometry()
        self.assertEqual((CLIENT_W, CLIENT_H), (w, h), "client area: expected %dx%d, saw %dx%d"
                         % (CLIENT_W, CLIENT_H, w, h))
        hints = app.normal_hints()
        self.assertEqual({"minimum": (w, h), "maximum": (w, h)}, hints,
                         "WM_NORMAL_HINTS: expected min = max = %dx%d, saw %s" % (w, h, hints))
        actions = app.allowed_actions()
        self.assertIn("_NET_WM_ACTION_CLOSE", actions, "allowed actions: %s" % sorted(actions))
        maximise = {a for a in actions if "MAXIMIZE" in a}
        self.assertEqual(set(), maximise, "expected no maximise action, saw %s" % sorted(actions))

        ax, ay, aw, ah = desk.workarea()
        fx, fy, fw, fh = app.frame()
        want = (ax + (aw - fw) / 2, ay + (ah - fh) / 2)
        self.assertTrue(abs(fx - want[0]) <= 2 and abs(fy - want[1]) <= 2,
                        "frame %dx%d: expected centred at %.1f,%.1f in the work area %s, saw "
                        "it at %d,%d" % (fw, fh, want[0], want[1], (ax, ay, aw, ah), fx, fy))
        self.assertNotEqual((fw, fh), (w, h), "expected the window manager to frame the "
                            "window, saw frame = client %dx%d" % (w, h))

    def test_controls_at_rest(self):
        app = self.launch()
        v = app.view()
        self.assertEqual(["00", ":", "00", ":", "00"], v.labels(),
                         "labels left to right: saw %s" % v.summary())
        self.assertEqual(["RUN", "CLR"], v.buttons(), "buttons left to right")
        self.assertShows(v, time="00:00:00", caption="RUN", top=False, mute=False,
                         what="at start")
        self.assertEqual("TOP", v.focus, "focus at start: saw %s" % v.summary())
        for name in ("RUN", "CLR"):
            b = [n for n in v.nodes if n.role == "push button" and n.caption == name][0]
            self.assertIn("focusable", b.states, "button %s: expected Tab to reach it, saw "
                          "states %s" % (name, b.states))
        above = app.above()
        self.assertFalse(above, "expected the normal layer at start, saw _NET_WM_STATE %s"
                         % sorted(app.net_wm_state()))


    @unittest.skipUnless(os.environ.get("ASAN_OPTIONS"), "not a sanitized run "
                         "(scripts/test-sanitized.sh)")
    def test_the_runs_sanitizer_options_reach_the_program(self):
        # The window has come on X, where strict string checks would have stopped it.
        app = self.launch()
        with open("/proc/%d/environ" % app.pid, "rb") as f:
            env = dict(e.split("=", 1) for e in f.read().decode(errors="replace").split("\0")
                       if "=" in e)
        for var in SANITIZERS:
            want = flags(os.environ.get(var, ""))
            if var == "ASAN_OPTIONS":
                want["strict_string_checks"] = "0"
            self.assertEqual(want, flags(env.get(var, "")), "%s of the program under test: "
                             "expected the run's, saw %r" % (var, env.get(var)))


if __name__ == "__main__":
    unittest.main()
