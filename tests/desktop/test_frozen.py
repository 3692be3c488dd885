# SPDX-License-Identifier: MIT
"""A run whose process is stopped for a while and then continued, as a
frozen or swapped-out session is: the seconds missed still count, so the
alarm comes at the set time and the display is right again at once."""

import os
import signal
import subprocess
import threading
import time
import unittest

from harness import scenario

RUN_S = 8
STOP_AT_S = 1.5
STOPPED_S = 5.0


class LayerSpy:
    """Watches a window's _NET_WM_STATE with `xprop -spy`; notes when the
    above layer first shows, on this process's monotonic clock."""

    def __init__(self, desk, window):
        self.above_at = None
        self.lines = []
        self._seen = threading.Event()
        self.proc = desk.spawn("xprop-spy", ["xprop", "-spy", "-id", str(window),
                                             "_NET_WM_STATE"], stdout=subprocess.PIPE)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            t = time.monotonic()
            line = raw.decode(errors="replace").strip()
            self.lines.append((t, line))
            if self.above_at is None and "_NET_WM_STATE_ABOVE" in line:
                self.above_at = t
                self._seen.set()

    def wait_above(self, until):
        self._seen.wait(max(0.0, until - time.monotonic()))
        return self.above_at


def left_at(start, t):
    """The display's seconds left at time t of a run started at `start`."""
    return RUN_S - int(t - start)


class Frozen(scenario.DesktopCase):
    sound = False

    def test_stopped_run_keeps_its_time(self):
        app = self.launch()
        app.type(str(RUN_S))
        app.wait_for(lambda v: v.time == "00:00:%02d" % RUN_S, "the duration typed")
        spy = LayerSpy(self.desk, app.window)
        self.assertFalse(app.above(), "expected the normal layer before the run")
        app.keys("Return", delay=0)
        start = time.monotonic()

        time.sleep(max(0.0, start + STOP_AT_S - time.monotonic()))
        os.kill(app.pid, signal.SIGSTOP)
        try:
            time.sleep(STOPPED_S)
        finally:
            os.kill(app.pid, signal.SIGCONT)
        resumed = time.monotonic()

        time.sleep(0.3)
        before = time.monotonic()
        v = app.view()
        after = time.monotonic()
        want = {"00:00:%02d" % left_at(start, t) for t in (before, after)}
        scenario.note("read %.2f-%.2f s after the resume: %s (want %s)"
                      % (before - resumed, after - resumed, v.time, sorted(want)))
        self.assertLess(after - resumed, 1.0, "expected the widgets readable within a second "
                        "of the resume, took %.2f s" % (after - resumed))
        self.assertIn(v.time, want, "%.2f s after a %.0f s stop that began %.1f s into the run: "
                      "expected the seconds left, saw %s"
                      % (after - resumed, STOPPED_S, STOP_AT_S, v.summary()))

        above = spy.wait_above(start + RUN_S + 3)
        self.assertIsNotNone(above, "expected the above layer at the end, saw _NET_WM_STATE %s"
                             % [l for _, l in spy.lines])
        error = above - start - RUN_S
        scenario.note("alarm %+.3f s from the set %d s" % (error, RUN_S))
        self.assertLess(abs(error), 0.3, "expected the alarm %d s after Return (+-0.3 s) "
                        "despite the %.0f s stop, came %+.2f s off" % (RUN_S, STOPPED_S, error))
        v = app.wait_for(lambda v: v.top, "TOP ticked at the end")
        self.assertShows(v, time="00:00:%02d" % RUN_S, caption="STP", what="at the end")


if __name__ == "__main__":
    unittest.main()
