# SPDX-License-Identifier: MIT
"""The peers' own countdowns, started from outside as a person would, with
the keyboard and the mouse. Positions are client coordinates of each
program's window on the bench's desktop (Debian 12's default fonts and
themes, accessibility off), read off screenshots. Each start is checked:
the peer's countdown digits must change within a couple of seconds."""

import time

from Xlib import X
from Xlib.ext import xtest


def chord(desk, *names):
    """Presses the keys in order and releases them in reverse (Control+a)."""
    codes = [desk.keycode(n) for n in names]
    for kc in codes:
        xtest.fake_input(desk.d, X.KeyPress, kc)
    for kc in reversed(codes):
        xtest.fake_input(desk.d, X.KeyRelease, kc)
    desk.d.sync()
    time.sleep(0.05)


def click(desk, win, x, y):
    desk.click(win, x, y)
    time.sleep(0.3)


def away(desk):
    """The pointer off every window, so that no hover effect repaints."""
    w, h = desk.root.get_geometry().width, desk.root.get_geometry().height
    xtest.fake_input(desk.d, X.MotionNotify, x=w - 1, y=h - 1)
    desk.d.sync()


def field(desk, win, x, y, value):
    """Replaces the number in the spin field at x, y."""
    click(desk, win, x, y)
    chord(desk, "Control_L", "a")
    desk.type_digits(str(value))
    chord(desk, "Tab")


def pixels(desk, win, region):
    x, y, w, h = region
    rx, ry = desk.root_pos(win, x, y)
    return desk.root.get_image(rx, ry, w, h, X.ZPixmap, 0xFFFFFFFF).data


def check_counting(desk, win, region, name):
    first = pixels(desk, win, region)
    end = time.monotonic() + 2.5
    while time.monotonic() < end:
        time.sleep(0.2)
        if pixels(desk, win, region) != first:
            return
    raise RuntimeError(f"{name}: its countdown does not seem to run (digits unchanged)")


def start_by_fields(desk, win, seconds, open_page, settle_s, fields, button, counter, name):
    """Opens the page or job (open_page(), then settle_s to settle), types the
    duration into its minute and second fields at (x, y), starts it with the
    button at (x, y), and checks that the counter region (x, y, w, h) runs."""
    desk.focus(win)
    open_page()
    time.sleep(settle_s)
    for (x, y), value in zip(fields, divmod(seconds, 60)):
        field(desk, win, x, y, value)
    click(desk, win, *button)
    t = time.monotonic_ns()
    away(desk)
    check_counting(desk, win, counter, name)
    return t


def start_ktimer(desk, win, seconds):
    """A new job (Alt+N makes one of 100 s, selected and editable), its delay
    set, started with its ">" button; the job's counter is in the list."""
    return start_by_fields(desk, win, seconds, lambda: chord(desk, "Alt_L", "n"), 0.3,
                           ((182, 226), (294, 226)), (460, 194), (10, 30, 100, 20), "KTimer")


def start_gnome_clocks(desk, win, seconds):
    """The Timer page, the duration typed into its minute and second fields,
    started with its play button; the running timer's digits are checked."""
    return start_by_fields(desk, win, seconds, lambda: click(desk, win, 626, 27), 0.5,
                           ((435, 415), (554, 415)), (435, 542), (300, 90, 270, 70),
                           "GNOME Clocks")


# name -> (start(desk, win, seconds) -> start time ns, what its end does)
COUNTDOWNS = {
    "ktimer": (start_ktimer, "runs the job's command line (left empty) and stops"),
    "gnome-clocks": (start_gnome_clocks, "sends a desktop notification and stops"),
}
