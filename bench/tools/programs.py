# SPDX-License-Identifier: MIT
"""The programs the bench compares, and how each one shows it is up."""

import os

BUILD = os.environ.get("BENCH_BUILD", "/work/main/build-bench")


def corvana_binary():
    for rel in ("qt/corvana-timer", "corvana-timer", "bin/corvana-timer"):
        path = os.path.join(BUILD, rel)
        if os.access(path, os.X_OK):
            return path
    return os.path.join(BUILD, "window", "corvana-timer")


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
        "argv": [corvana_binary()],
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
