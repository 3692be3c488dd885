# SPDX-License-Identifier: MIT
"""Driving corvana-timer from outside, as a person at the keyboard would."""

import os
import subprocess
import time

import programs
import xdesk

# The RUN/STP button: client position and size.
BUTTON = (152, 5, 36, 27)


def digits_for(seconds):
    """The keys that enter a duration: the cells shift in from the right and
    each field is taken at face value, so 60 s is 1, 0, 0."""
    h, rest = divmod(seconds, 3600)
    m, s = divmod(rest, 60)
    return f"{h:02d}{m:02d}{s:02d}".lstrip("0") or "0"


def launch(desk, env=None, wrap=None):
    """Starts corvana-timer (through wrap(argv) when given) and returns the
    process and its window once the window is mapped."""
    p = programs.PROGRAMS["corvana-timer"]
    argv = wrap(p["argv"]) if wrap else p["argv"]
    proc, res = desk.launch(argv, env or programs.env_plain(), p["title"], want="mapped")
    if res["mapped_ms"] is None:
        xdesk.stop(proc)
        raise RuntimeError("corvana-timer did not map its window")
    win = res["window"]
    desk.watch(win)
    return proc, win


def start(desk, win, seconds):
    """Types the duration and Return; returns the time right after the
    server took the release of Return, which is what starts the run."""
    desk.focus(win)
    desk.type_digits(digits_for(seconds))
    time.sleep(0.05)
    return desk.tap("Return")


def acknowledge(desk, win):
    x, y, w, h = BUTTON
    desk.click(win, x + w // 2, y + h // 2)


class Hogs:
    """A busy loop on every core this process may run on (all of them, or
    those taskset gave the bench), at the same priority as everything else."""

    def __init__(self):
        self.procs = []

    @staticmethod
    def count():
        return len(os.sched_getaffinity(0))

    def __enter__(self):
        for _ in range(self.count()):
            self.procs.append(subprocess.Popen(["sh", "-c", "while :; do :; done"]))
        time.sleep(0.5)
        return self

    def __exit__(self, *exc):
        for p in self.procs:
            p.kill()
        for p in self.procs:
            p.wait()
        self.procs = []


def observe_promptly():
    """Puts this process ahead of the load so that its own lateness does not
    count as the program's. The program, the X server and the window
    manager keep their normal priority, and so does whatever this process
    starts after (the reset-on-fork flag)."""
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO | os.SCHED_RESET_ON_FORK, os.sched_param(10))
        return True
    except (PermissionError, OSError):
        return False
