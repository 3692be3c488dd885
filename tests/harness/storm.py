# SPDX-License-Identifier: MIT
"""Random keys and clicks on the timer's window, as xdotool command lines.

Both front ends take the same storm, so a fault found on one can be replayed
on the other with the same seed."""

import os
import random
import re
import time

from .program import CONTROLS

KEYS = (
    [str(d) for d in range(10)] * 4
    + ["shift+%d" % d for d in range(10)]
    + ["KP_%d" % d for d in range(10)]
    + ["Return"] * 3 + ["KP_Enter"] * 2 + ["space"] * 2 + ["Tab", "Escape", "a", "BackSpace"]
)
BUTTONS = ["RUN", "RUN", "CLR", "TOP", "Mute", "HH", "SS"]
# What a time field may show whatever was typed into it.
FIELD = re.compile(r"^\d{2,3}$")


def seeded():
    """A random source and the storm's name, its seed in it; CORVANA_STORM_SEED
    replays one."""
    seed = int(os.environ.get("CORVANA_STORM_SEED", time.time_ns() % 100000))
    return random.Random(seed), "storm with seed %d (CORVANA_STORM_SEED)" % seed


def batch(rng, window, n, runs=0.01):
    """One xdotool command line of n random key presses and clicks.

    runs: the share of events that clear and start a one-second run, so alarms
    happen amid the storm."""
    cmd = ["xdotool"]
    for _ in range(n):
        r = rng.random()
        if r < runs:
            x, y, w, h = CONTROLS["CLR"]
            cmd += ["mousemove", "--window", str(window), str(x + w // 2), str(y + h // 2),
                    "click", "--delay", "1", "1", "key", "--delay", "2", "1", "Return"]
        elif r < 0.8:
            cmd += ["key", "--delay", "2", rng.choice(KEYS)]
        else:
            x, y, w, h = CONTROLS[rng.choice(BUTTONS)]
            cmd += ["mousemove", "--window", str(window), str(x + rng.randrange(min(w, 40))),
                    str(y + rng.randrange(h)), "click", "--delay", "1", "1"]
    return cmd
