# SPDX-License-Identifier: MIT
"""The programs the bench compares, and how each one shows it is up."""

import os

# The checkout this file is in, and the build bench/run.sh makes there.
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("BENCH_BUILD", os.path.join(ROOT, "build-bench"))


def env_plain():
    """The session's environment with accessibility off for every toolkit.
    Qt leaves it off by itself while the AT-SPI bus says nobody listens;
    GTK 4 would turn it on whenever the bus exists."""
    env = dict(os.environ)
    env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
    env.pop("QT_ACCESSIBILITY", None)
    env["GTK_A11Y"] = "none"
    env["NO_AT_BRIDGE"] = "1"
    return env


def env_accessible():
    env = dict(os.environ)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    return env


# name -> argv, the title of the window that counts, and what counts as up.
PROGRAMS = {
    "corvana-timer": {
        "argv": [os.path.join(BUILD, "qt", "corvana-timer")],
        "title": r"^Corvana Timer$",
    },
    "qt-floor": {
        "argv": [os.path.join(BUILD, "floor", "qt-floor")],
        "title": r"^Qt floor$",
    },
    "ktimer": {
        "argv": ["ktimer"],
        "title": r"Timer Settings.*KTimer",
    },
    "gnome-clocks": {
        "argv": ["gnome-clocks"],
        "title": r"^Clocks$",
    },
}
