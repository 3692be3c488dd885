# SPDX-License-Identifier: MIT
"""Screenshots of the window and what their pixels say: red, plain or mixed."""

import os
import subprocess
import tempfile
import time

import numpy as np

from .xsession import HarnessError

RED = (255, 0, 0)


def grab(env, x, y, w, h, window="root"):
    """A screenshot of a rectangle of the screen of the display env names; or, given a
    window, of a rectangle of that window's own pixels (where the root shows none: a
    rootless XWayland)."""
    t = time.monotonic()
    # -silent: import rings the bell at each shot otherwise, which would drown the program's.
    raw = subprocess.run(
        ["import", "-silent", "-window", str(window), "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
         "-depth", "8", "rgb:-"], env=env, capture_output=True, timeout=20).stdout
    if len(raw) != w * h * 3:
        raise HarnessError("screenshot of %dx%d gave %d bytes" % (w, h, len(raw)))
    return Shot(np.frombuffer(raw, dtype=np.uint8).reshape(h, w, 3), t, time.monotonic())


class Shot:
    """An RGB screenshot of a rectangle of the screen."""

    def __init__(self, pixels, t, end=None):
        self.pixels = pixels  # numpy array h x w x 3, uint8
        # The X server copied the pixels somewhere between t and end (time.monotonic()):
        # on a loaded machine import can take a good part of a second to get there.
        self.t = t
        self.end = t if end is None else end

    def at(self, x, y):
        return tuple(int(v) for v in self.pixels[y, x])

    def fraction(self, colour):
        match = np.all(self.pixels == np.array(colour, dtype=np.uint8), axis=2)
        return float(match.mean())

    def save(self, path):
        h, w, _ = self.pixels.shape
        with open(path, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (w, h))
            f.write(self.pixels.tobytes())

    def dominant(self):
        flat = self.pixels.reshape(-1, 3)
        colours, counts = np.unique(flat, axis=0, return_counts=True)
        return tuple(int(v) for v in colours[counts.argmax()])


# Background points of the client area that no glyph, indicator or focus frame covers:
# the corners, the gaps between the controls and the ends of the fields and
# of the boxes' text.
BACKGROUND_POINTS = [
    (1, 1), (278, 1), (1, 38), (278, 38),  # corners
    (5, 20), (50, 38), (100, 1), (148, 20),  # between the controls
    (12, 4), (40, 35), (64, 4), (92, 35), (116, 4), (144, 35),  # ends of the fields
    (272, 3), (277, 10), (250, 19), (278, 30), (230, 38),  # around the boxes' texts
]


# Shots that were neither red nor plain, named in the failures that tell of
# them and written out only when the test fails (scenario.DesktopCase).
ARTIFACTS = os.environ.get("CORVANA_DESKTOP_ARTIFACTS",
                           os.path.join(tempfile.gettempdir(), "corvana-desktop-artifacts"))
SAVED = []  # their paths
_pending = []  # (path, shot) not written yet


def set_aside(shot, name):
    """The path a shot will have under ARTIFACTS if the test fails."""
    path = os.path.join(ARTIFACTS, name)
    _pending.append((path, shot))
    return path


def keep_shots():
    """Writes the shots set aside so far, for whoever reads the failure."""
    if _pending:
        os.makedirs(ARTIFACTS, exist_ok=True)
    for path, shot in _pending:
        shot.save(path)
    forget_shots()


def forget_shots():
    _pending.clear()
    SAVED.clear()


def classify(shot, plain):
    """"red", "plain" or "mixed" for a shot of the client area."""
    pts = [shot.at(x, y) for x, y in BACKGROUND_POINTS]
    if all(p == RED for p in pts) and shot.fraction(RED) > 0.6:
        return "red"
    if all(p == plain for p in pts) and shot.fraction(RED) < 0.001:
        return "plain"
    if len(SAVED) < 3:
        SAVED.append(set_aside(shot, "mixed-%d-%d.ppm" % (os.getpid(), len(SAVED))))
    return "mixed"


def coverage(shot, origin, nodes, colour):
    """Share of each widget's pixels in the colour: {"check box TOP at 227,2": 0.61, ...}.

    shot is of the client area at origin (screen x, y); nodes are its widgets.
    A focused box is left out: its focus frame is drawn over the background."""
    gx, gy = origin
    height, width, _ = shot.pixels.shape
    out = {}
    for n in nodes:
        if n.has("focused") or n.w <= 0:
            continue
        x0, y0 = max(0, n.x - gx), max(0, n.y - gy)
        region = shot.pixels[y0:n.y - gy + n.h, x0:min(width, n.x - gx + n.w)]
        match = np.all(region == np.array(colour, dtype=np.uint8), axis=2)
        out["%s %s at %d,%d" % (n.role, n.name, x0, y0)] = round(float(match.mean()), 2)
    return out


class Sample(tuple):
    """(t, colour) of one screenshot, with .end: when its capture had certainly happened."""

    def __new__(cls, t, colour, end):
        s = super().__new__(cls, (t, colour))
        s.end = end
        return s


def sample(shot, plain):
    return Sample(shot.t, classify(shot, plain), shot.end)


def changes(samples):
    """Where the colour changed: [(new colour, earliest, latest)] in monotonic time.

    A change lies between the start of the last shot of the old colour and the end
    of the first shot of the new one; plain (t, colour) pairs count as instant."""
    out = []
    for before, after in zip(samples, samples[1:]):
        if before[1] != after[1]:
            out.append((after[1], before[0], getattr(after, "end", after[0])))
    return out


def runs(samples):
    """Collapses [(t, colour)] into [(colour, first_t, last_t)]."""
    out = []
    for t, c in samples:
        if out and out[-1][0] == c:
            out[-1][2] = t
        else:
            out.append([c, t, t])
    return [tuple(r) for r in out]


def describe_runs(samples):
    if not samples:
        return "no screenshots"
    t0 = samples[0][0]
    story = ", ".join("%s %.2f-%.2f s" % (c, a - t0, b - t0) for c, a, b in runs(samples))
    if any(c == "mixed" for _, c in samples) and SAVED:
        story += " (mixed shots: %s)" % " ".join(SAVED)
    return story


def frame_marks(shot, place, background, inset=2):
    """Pixels of a shot of the client area on the frame `inset` pixels inside a
    control (place: x, y, w, h in the client area) that are not the background:
    where a flat button's focus mark is drawn, clear of its caption and edge."""
    x, y, w, h = place
    x0, y0, x1, y1 = x + inset, y + inset, x + w - 1 - inset, y + h - 1 - inset
    points = {(px, py) for px in range(x0, x1 + 1) for py in (y0, y1)}
    points |= {(px, py) for px in (x0, x1) for py in range(y0, y1 + 1)}
    return sum(1 for px, py in points if shot.at(px, py) != tuple(background))


def contrast(a, b):
    """WCAG contrast of two (r, g, b) colours, 1 to 21."""
    def luminance(rgb):
        def linear(c):
            v = c / 255.0
            return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
        r, g, b = (linear(c) for c in rgb)
        return 0.2126 * r + 0.7152 * g + 0.0722 * b
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def mark_pixels(focused, bare, place):
    """The pixels of a control (place: x, y, w, h in the client area) that a
    shot with its focus shows otherwise than one without: its focus mark."""
    x, y, w, h = place
    return [focused.at(px, py) for px in range(x, x + w) for py in range(y, y + h)
            if focused.at(px, py) != bare.at(px, py)]
