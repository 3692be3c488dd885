# SPDX-License-Identifier: MIT
"""Exactness: how far the start of the alarm is from the set duration.

Seen from outside: the clock starts right after the X server has taken the
release of Return (sent here through XTest), and stops when the window
manager has put _NET_WM_STATE_ABOVE on the window, which the program asks
for in the same step that ends the run. Both are this process's monotonic
clock. Each run gets a fresh program, so the TOP box starts unticked.

A frozen run is stopped (SIGSTOP) part of the way and continued (SIGCONT)
a few seconds later, as a frozen session or a machine put to sleep would
be: the seconds it missed must still count."""

import contextlib
import os
import signal
import statistics
import time

import drive
import results
import xdesk


def freeze(proc, t_ret, at_s, for_s):
    """Stops the program at_s seconds into the run, for for_s seconds."""
    time.sleep(max(0.0, (t_ret + at_s * 1e9 - time.monotonic_ns()) / 1e9))
    os.kill(proc.pid, signal.SIGSTOP)
    try:
        time.sleep(for_s)
    finally:
        os.kill(proc.pid, signal.SIGCONT)


def one_run(desk, seconds, loaded, frozen=None):
    proc, win = drive.launch(desk)
    try:
        time.sleep(1.0)
        with drive.Hogs() if loaded else contextlib.nullcontext():
            t_ret = drive.start(desk, win, seconds)
            if frozen:
                freeze(proc, t_ret, *frozen)
            t_above = desk.wait_above(win, t_ret + int((seconds + 10) * 1e9))
        if t_above is None:
            return None
        drive.acknowledge(desk, win)
        time.sleep(0.2)
        return (t_above - t_ret) / 1e6 - seconds * 1000.0
    finally:
        xdesk.stop(proc)


def series(desk, seconds, n, loaded, frozen, label):
    """n runs of one kind, printed as they end; their errors and summary."""
    errs = []
    for _ in range(n):
        e = one_run(desk, seconds, loaded, frozen)
        errs.append(e)
        print(f"exact {seconds} s {label}: {'no alarm' if e is None else f'{e:+.1f} ms'}",
              flush=True)
    good = [e for e in errs if e is not None]
    return {
        "seconds": seconds,
        "loaded": loaded,
        "errors_ms": [None if e is None else round(e, 2) for e in errs],
        "median_ms": statistics.median(good) if good else None,
        "worst_ms": max(good, key=abs) if good else None,
    }


def main():
    ap = results.parser()
    ap.add_argument("--durations", default="5,60")
    ap.add_argument("--repeat-short", type=int, default=3,
                    help="runs of each duration under a minute")
    ap.add_argument("--frozen", default="12:2:5",
                    help="DURATION:AT:FOR, a run stopped AT s in for FOR s; empty for none")
    a = ap.parse_args()
    prompt = drive.observe_promptly()
    desk = xdesk.Desk()
    out = {"observer_realtime": prompt, "runs": []}
    for loaded in (False, True):
        for seconds in (int(x) for x in a.durations.split(",")):
            out["runs"].append(series(desk, seconds, a.repeat_short if seconds < 60 else 1,
                                      loaded, None, "loaded" if loaded else "idle"))
    if a.frozen:
        seconds, at_s, for_s = (float(x) for x in a.frozen.split(":"))
        run = series(desk, int(seconds), a.repeat_short, False, (at_s, for_s),
                     f"stopped {for_s:g} s from {at_s:g} s")
        run["frozen"] = {"at_s": at_s, "for_s": for_s}
        out["runs"].append(run)
    results.save(a.out, out)


if __name__ == "__main__":
    main()
