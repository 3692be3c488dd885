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

from .xsession import HarnessError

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
    description: str = ""

    def has(self, state):
        return state in self.states

    @property
    def caption(self):
        """What the control shows: a screen reader has it as the description's first
        sentence where the control's name is a word a voice can say ("RUN" for Run)."""
        return self.description.split(". ")[0] if self.description else self.name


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
        """Texts of the main window's labels, left to right: a field's digits
        (it reads as "Hours 00"), a colon."""
        ls = [n for n in self._main_nodes() if n.role == "label"]
        return [n.name.split(" ")[-1] for n in sorted(ls, key=lambda n: (n.x, n.y))]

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
        return [n.caption for n in sorted(bs, key=lambda n: n.x)]

    @property
    def caption(self):
        """The run button's text ("RUN" or "STP"): the left one of the two."""
        bs = self.buttons()
        return bs[0] if bs else None

    def box(self, name):
        for n in self._main_nodes():
            if n.role == "check box" and n.caption == name:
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
        """Caption of the focused widget in the program, or None."""
        for n in self.nodes:
            if n.depth > 0 and n.has("focused"):
                return n.caption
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


class LineProbe:
    """A reader child answering each request line with one JSON line."""

    name = "the reader"

    def __init__(self, desk):
        self.desk = desk
        self.proc = None

    def start(self):
        raise NotImplementedError

    def stop(self):
        self.drop()

    def drop(self):
        if self.proc:
            self.desk.stop(self.proc)
            self.proc = None

    def ask(self, line, what, timeout=10.0):
        """Sends one request line; returns the parsed answer, or raises HarnessError."""
        if self.proc is None or self.proc.poll() is not None:
            self.drop()
            self.start()
        self.proc.stdin.write(line)
        self.proc.stdin.flush()
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            # A reader stuck on a frozen program is no use for the next question.
            self.drop()
            raise HarnessError("no answer from %s within %.1f s to %s" % (self.name, timeout,
                                                                          what))
        answer = self.proc.stdout.readline()
        if not answer:
            self.drop()
            raise HarnessError("%s ended answering %s" % (self.name, what))
        return json.loads(answer)


class Probe(LineProbe):
    """The AT-SPI reader child (atspi_probe.py)."""

    name = "the AT-SPI reader"

    def start(self):
        self.proc = self.desk.spawn(
            "atspi-probe", [PYTHON, os.path.join(HERE, "atspi_probe.py")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        )
        self.call({"op": "ping"}, timeout=20)

    def call(self, req, timeout=10.0):
        ans = self.ask((json.dumps(req) + "\n").encode(), repr(req), timeout)
        if not ans.get("ok"):
            raise HarnessError("AT-SPI reader failed: %s" % ans.get("error"))
        return ans


def read_view(probe, pid, timeout=10.0):
    """One reading of the accessible tree of the program with this pid, timed."""
    t0 = time.monotonic()
    try:
        ans = probe.call({"op": "tree", "pid": pid}, timeout=timeout)
    except HarnessError as e:
        # An object gone while the tree was walked (a popup closing, a
        # shell's notification going): the walk is made again, once.
        if "No such object path" not in str(e):
            raise
        ans = probe.call({"op": "tree", "pid": pid}, timeout=timeout)
    v = View([Node(**n) for n in ans["nodes"]], ans["found"])
    v.latency = time.monotonic() - t0
    return v
