# SPDX-License-Identifier: MIT
"""The colours of the digits and the captions, read from screenshots: the
system's desktop and title-bar colours on the plain window, and text that
reads on the alarm's red whatever those colours are."""

import collections
import os
import re
import time
import unittest

import winedesk
import winescenario
from harness.desktop import BACKGROUND_POINTS, RED
from harness.pixels import contrast

# The controls whose text is measured, and which system colour each is in.
# TOP is left out: the focus starts there, and its focus frame is drawn in
# the inverse of the background.
TEXTS = {"LabHH": "Background", "LabMM": "Background", "LabSS": "Background",
         "Label1": "Background", "Label2": "Background", "BtnStart": "ActiveTitle",
         "BtnClear": "ActiveTitle", "CBMute": "ActiveTitle"}
# A box's square and the gap after it, at 96 dpi: its text starts after them.
BOX_TEXT_LEFT = 17
BLACK = (0, 0, 0)


def wine_colours():
    """The system colours a fresh prefix has: {"Background": (r, g, b), ...}."""
    with open(os.path.join(winedesk.ensure_template(), "user.reg"), encoding="utf-8",
              errors="replace") as f:
        text = f.read()
    section = re.search(r"^\[Control Panel\\\\Colors\][^\n]*\n(.*?)^\[", text, re.M | re.S)
    return {name: tuple(int(v) for v in value.split())
            for name, value in re.findall(r'^"(\w+)"="(\d+ \d+ \d+)"', section.group(1), re.M)}


def ink(shot, view, name):
    """The colour a control's text is drawn in: of the colours of its pixels,
    the one farthest from the background's (the glyphs' edges are blends of
    the two)."""
    cx, cy, cw, ch = view.data["client"]
    x, y, w, h = view.control(name)["rect"]
    if name.startswith("CB"):
        x, w = x + BOX_TEXT_LEFT, w - BOX_TEXT_LEFT
    elif name.startswith("Btn"):
        # Inside the focus mark, whose dots run 2 px inside a focused button's edge (the
        # alarm focuses STP): they are black or white, not the caption's colour.
        x, y, w, h = x + 3, y + 3, w - 6, h - 6
    region = shot.pixels[max(0, y - cy):min(ch, y - cy + h), max(0, x - cx):min(cw, x - cx + w)]
    counts = collections.Counter(tuple(int(v) for v in p) for p in region.reshape(-1, 3))
    background = counts.most_common(1)[0][0]
    # A glyph's stem has more than one pixel of its full colour.
    found = [c for c, n in counts.items() if n > 1 and c != background]
    return max(found, key=lambda c: sum((a - b) ** 2 for a, b in zip(c, background)),
               default=None)


def settled_shot(app, background, what, timeout=5.0):
    """A screenshot whose background, where no text is, is wholly `background`.

    Not the desktop tests' classification: there a red pixel marks a window
    caught between colours, and here the system colours can be red."""
    deadline = time.monotonic() + timeout
    while True:
        shot = app.shot()
        if all(shot.at(x, y) == background for x, y in BACKGROUND_POINTS):
            return shot
        if time.monotonic() > deadline:
            raise AssertionError("waited %.1f s for %s" % (timeout, what))
        time.sleep(0.05)


class Colours(winescenario.WineCase):
    sound = False

    def set_colours(self, colours):
        for name, rgb in colours.items():
            self.desk.wine("reg", "add", r"HKCU\Control Panel\Colors", "/v", name, "/t",
                           "REG_SZ", "/d", "%d %d %d" % rgb, "/f")

    def test_text_reads_on_red_whatever_the_system_colours(self):
        wine = wine_colours()
        rows = [
            # tag, (Background, ActiveTitle) set before the start, or None for Wine's own
            ("Wine's own colours: blue desktop and title bar", None),
            ("a pale desktop and a white title bar", ((255, 160, 160), (255, 255, 255))),
            ("a desktop as red as the alarm, a mid-grey title bar", (RED, (128, 128, 128))),
            ("dark colours that read on red as they are", ((0, 0, 64), (40, 0, 0))),
        ]
        for i, (tag, chosen) in enumerate(rows):
            with self.subTest(tag):
                # Wine reads the system colours once for its session: each
                # row has a prefix, and a desktop, of its own.
                if i > 0:
                    self.desk = self.open_desktop(*self.size, sound=self.sound)
                if chosen:
                    self.set_colours({"Background": chosen[0], "ActiveTitle": chosen[1]})
                named = {"Background": chosen[0] if chosen else wine["Background"],
                         "ActiveTitle": chosen[1] if chosen else wine["ActiveTitle"]}
                app = self.launch()
                # No control drawn as hovered.
                self.desk.x(["xdotool", "mousemove", str(self.desk.width - 1),
                             str(self.desk.height - 1)])
                v = app.view()
                plain = settled_shot(app, app.plain, "the plain window")
                for name, colour in sorted(TEXTS.items()):
                    self.assertEqual(named[colour], ink(plain, v, name),
                                     "%s: %s on the plain window, in the system's %s colour"
                                     % (tag, name, colour))

                self.run_to_alarm(app, ["1"])
                red = settled_shot(app, RED, "the alarm's red")
                for name, colour in sorted(TEXTS.items()):
                    seen = ink(red, v, name)
                    ratio = contrast(seen, RED) if seen else 1.0
                    self.assertGreaterEqual(ratio, 4.5, "%s: %s on red in %s, %.2f:1"
                                            % (tag, name, seen, ratio))
                    # Kept where it reads, else black, which reads best on red.
                    want = named[colour] if contrast(named[colour], RED) >= 4.5 else BLACK
                    self.assertEqual(want, seen, "%s: %s on red (the system's %s is %s, "
                                     "%.2f:1)" % (tag, name, colour, named[colour],
                                                  contrast(named[colour], RED)))
                app.click("RUN")
                app.wait_for(lambda v: v.caption == "RUN", "RUN to acknowledge")
                # RUN is drawn raised while the pointer is over it, a moment longer.
                want = {name: named[colour] for name, colour in TEXTS.items()}
                deadline = time.monotonic() + 3
                while True:
                    again = settled_shot(app, app.plain, "the plain window after the alarm")
                    seen = {name: ink(again, v, name) for name in TEXTS}
                    if seen == want or time.monotonic() > deadline:
                        break
                    time.sleep(0.1)
                self.assertEqual(want, seen, "%s: plain again after the alarm" % tag)
                app.close()
                self.assertEqual(0, app.wait_exit(10))


if __name__ == "__main__":
    unittest.main()
