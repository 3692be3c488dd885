# SPDX-License-Identifier: MIT
"""TOP ticked by the user moves the window between the layers, in place."""

import unittest

from harness import scenario
from harness.desktop import wait_until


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


if __name__ == "__main__":
    unittest.main()
