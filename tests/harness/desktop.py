# SPDX-License-Identifier: MIT
"""A private X desktop to drive the real corvana-timer binary from outside.

    with Desktop() as desk:
        app = desk.launch()
        app.type("1", "3", "0", "Return")
        app.wait_for(lambda v: v.time == "00:01:29", "the countdown's first tick")

The harness's parts, one job each: xsession (the private desktop and its
processes), program (starting the program, its windows, input), widgets
(reading them through AT-SPI), pixels (screenshots and their colours) and
recording (the sound the sink played). This module puts them together and
offers their public names in one place.
"""

import glob
import os
import re

from .pixels import (ARTIFACTS, BACKGROUND_POINTS, RED, SAVED, Sample, Shot, changes, classify,
                     coverage, describe_runs, grab, runs, sample)
from .program import CLIENT_H, CLIENT_W, CONTROLS, App, launch, program
from .recording import Recording
from .widgets import HERE, PYTHON, TITLE, WARNING_TEXT, WARNING_TITLE, LineProbe, Node, Probe, View, read_view
from .xsession import (RATE, HarnessError, PrivateDesktop, checked_run, marked, stop_group,
                       sweep_orphans, wait_until)

__all__ = [
    "ARTIFACTS", "BACKGROUND_POINTS", "CLIENT_H", "CLIENT_W", "CONTROLS", "HERE", "PYTHON",
    "RATE", "RED", "SAVED", "TITLE", "WARNING_TEXT", "WARNING_TITLE", "App", "Desktop",
    "HarnessError", "LineProbe", "Node", "PrivateDesktop", "Probe", "Recording", "Sample", "Shot", "View",
    "changes", "checked_run", "classify", "coverage", "describe_runs", "grab", "launch", "marked", "program",
    "read_view", "runs", "sample", "stop_group", "sweep_orphans", "wait_until",
]


class Desktop(PrivateDesktop):
    """The private desktop with an AT-SPI reader for the program's widgets."""

    def __init__(self, sound=True, width=1280, height=800, wm="openbox", monitors=()):
        super().__init__(sound=sound, width=width, height=height, wm=wm, monitors=monitors)
        self.probe = Probe(self)

    def _start(self):
        super()._start()
        self.probe.start()

    def close(self):
        self.probe.proc = None  # stopped with the rest
        super().close()

    # What a sanitizer prints where it finds a fault in the program (address,
    # leak, undefined behaviour), in a sanitized build.
    SANITIZER_REPORT = re.compile(r"==\d+==ERROR: \w+Sanitizer|: runtime error: ")

    def sanitizer_reports(self):
        """The first line of each sanitizer report the program's runs here printed."""
        found = []
        for path in sorted(glob.glob(os.path.join(self.root or "", "logs", "corvana-timer-*.err"))):
            with open(path, errors="replace") as f:
                found += ["%s: %s" % (os.path.basename(path), line.strip()) for line in f
                          if self.SANITIZER_REPORT.search(line)]
        return found

    def __exit__(self, *exc):
        # Read before the desktop's folder goes. A fault the test did not notice
        # (a leak at the end, a report from a moment nobody looked) still fails it.
        reports = self.sanitizer_reports() if self.root else []
        super().__exit__(*exc)
        if reports and exc[0] is None:
            raise AssertionError("the program's sanitizers reported: %s" % reports[:5])

    def launch(self, extra_env=None, args=(), ready=True, wrapper=()):
        """Starts corvana-timer here; waits for its window unless told not to."""
        return launch(self, extra_env, args, ready, wrapper)

    def record(self):
        return Recording(self)

    def shot(self, x, y, w, h):
        return grab(self.env, x, y, w, h)
