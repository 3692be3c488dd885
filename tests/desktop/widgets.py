# SPDX-License-Identifier: MIT
"""What the program's widgets show, read through AT-SPI.

The reading is done by a child process (atspi_probe.py) inside the private
desktop's session, so the test process itself never binds to an
accessibility bus."""

import json
import os
import select
import subprocess
import sys
import time
from dataclasses import dataclass, field

from xsession import HarnessError

HERE = os.path.dirname(os.path.abspath(__file__))
# The interpreter CTest runs the tests with (the one that sees gi's Atspi).
PYTHON = os.environ.get("CORVANA_DESKTOP_PYTHON") or sys.executable
TITLE = "Corvana Timer"
WARNING_TITLE = "Warning!"
WARNING_TEXT = "The Time value should greater than 0! Please enter the time and press Start"


@dataclass
class Node:
    role: str
    name: str
    states: list
    depth: int
    top: int
    x: int
    y: int
    w: int
    h: int

    def has(self, state):
        return state in self.states


@dataclass
class View:
    """One reading of the program's accessible tree."""

    nodes: list = field(default_factory=list)
    found: bool = False
    latency: float = 0.0

    def tops(self):
        return [n for n in self.nodes if n.depth == 0]

    def top_named(self, name):
        for n in self.tops():
            if n.name == name and n.has("showing"):
                return n
        return None

    def inside(self, top):
        return [n for n in self.nodes if n.top == top.top and n.depth > 0]

    @property
    def main(self):
        return self.top_named(TITLE)

    @property
    def warning(self):
        return self.top_named(WARNING_TITLE)

    def _main_nodes(self):
        m = self.main
        return self.inside(m) if m else []

    def labels(self):
        """Texts of the main window's labels, left to right."""
        ls = [n for n in self._main_nodes() if n.role == "label"]
        return [n.name for n in sorted(ls, key=lambda n: (n.x, n.y))]

    @property
    def time(self):
        """The display as "HH:MM:SS", or the labels joined when they are not five."""
        return "".join(self.labels())

    @property
    def fields(self):
        ls = self.labels()
        return [ls[i] for i in (0, 2, 4)] if len(ls) == 5 else ls

    def buttons(self):
        bs = [n for n in self._main_nodes() if n.role == "push button"]
        return [n.name for n in sorted(bs, key=lambda n: n.x)]

    @property
    def caption(self):
        """The run button's text ("RUN" or "STP"): the left one of the two."""
        bs = self.buttons()
        return bs[0] if bs else None

    def box(self, name):
        for n in self._main_nodes():
            if n.role == "check box" and n.name == name:
                return n
        return None

    @property
    def top(self):
        b = self.box("TOP")
        return None if b is None else b.has("checked")

    @property
    def mute(self):
        b = self.box("Mute")
        return None if b is None else b.has("checked")

    @property
    def focus(self):
        """Name of the focused widget in the program, or None."""
        for n in self.nodes:
            if n.depth > 0 and n.has("focused"):
                return n.name
        return None

    def warning_texts(self):
        w = self.warning
        return [n.name for n in self.inside(w)] if w else []

    def summary(self):
        if not self.found:
            return "<program not on the accessibility bus>"
        parts = ["time=%s" % self.time, "caption=%s" % self.caption,
                 "TOP=%s" % self.top, "Mute=%s" % self.mute, "focus=%s" % self.focus]
        if self.warning:
            parts.append("warning open %r" % self.warning_texts())
        return " ".join(parts)


class Probe:
    """The AT-SPI reader child (atspi_probe.py), answering one line at a time."""

    def __init__(self, desk):
        self.desk = desk
        self.proc = None

    def start(self):
        self.proc = self.desk.spawn(
            "atspi-probe", [PYTHON, os.path.join(HERE, "atspi_probe.py")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        )
        self.call({"op": "ping"}, timeout=20)

    def stop(self):
        if self.proc:
            self.desk.stop(self.proc)
            self.proc = None

    def call(self, req, timeout=10.0):
        if self.proc is None or self.proc.poll() is not None:
            self.start() if self.proc is None else self._restart()
        self.proc.stdin.write((json.dumps(req) + "\n").encode())
        self.proc.stdin.flush()
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            # A reader stuck on a frozen program is no use for the next question.
            self._restart()
            raise HarnessError("no AT-SPI answer within %.1f s to %r" % (timeout, req))
        line = self.proc.stdout.readline()
        if not line:
            self._restart()
            raise HarnessError("AT-SPI reader died answering %r" % (req,))
        ans = json.loads(line)
        if not ans.get("ok"):
            raise HarnessError("AT-SPI reader failed: %s" % ans.get("error"))
        return ans

    def _restart(self):
        self.stop()
        self.start()


def read_view(probe, pid, timeout=10.0):
    """One reading of the accessible tree of the program with this pid, timed."""
    t0 = time.monotonic()
    ans = probe.call({"op": "tree", "pid": pid}, timeout=timeout)
    v = View([Node(**n) for n in ans["nodes"]], ans["found"])
    v.latency = time.monotonic() - t0
    return v
