# SPDX-License-Identifier: MIT
"""Timers started one after another on one desktop, the same on Linux and
on Windows: the first keeps the centre, each next one opens in full view
beside or below it, on the screen, none over another."""

from .xsession import wait_until


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def check(case, screen):
    """Starts three timers on case's desktop, whose screen is `screen` (x, y, w, h)."""
    sx, sy, sw, sh = screen
    apps = []
    try:
        first = case.launch()
        apps.append(first)
        centre = first.frame()
        frames = [centre]
        for n, side in ((2, "right of"), (3, "left of")):
            app = case.launch()
            apps.append(app)
            # Wait for the window manager's frame, then for the place the
            # timer takes by it.
            frame = wait_until(lambda: (lambda f: f if not any(overlap(f, o) for o in frames)
                                        else None)(app.frame()), 10) or app.frame()
            with case.subTest(timer=n):
                for other in frames:
                    case.assertFalse(overlap(frame, other),
                                     "timer %d at %s: expected it clear of the one at %s"
                                     % (n, frame, other))
                x, y, w, h = frame
                case.assertTrue(sx <= x and x + w <= sx + sw and sy <= y and y + h <= sy + sh,
                                "timer %d at %s: expected it wholly on the screen %s"
                                % (n, frame, screen))
                # Beside the first, on its row: the nearest free place.
                case.assertEqual(centre[1], y, "timer %d at %s: expected it %s the first at %s"
                                 % (n, frame, side, centre))
                if side == "right of":
                    case.assertGreaterEqual(x, centre[0] + centre[2], "timer 2 at %s" % (frame,))
                else:
                    case.assertLessEqual(x + w, centre[0], "timer 3 at %s" % (frame,))
            frames.append(frame)
        case.assertEqual(centre, first.frame(), "the first timer keeps its place at the centre")
    finally:
        for app in apps:
            case.desk.stop(app.proc)
