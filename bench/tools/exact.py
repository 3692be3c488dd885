# SPDX-License-Identifier: MIT
"""Exactness: how far the start of the alarm is from the set duration.

Seen from outside: the clock starts right after the X server has taken the
release of Return (sent here through XTest), and stops when the window
manager has put _NET_WM_STATE_ABOVE on the window, which the program asks
for in the same step that ends the run. Both are this process's monotonic
clock. Each run gets a fresh program, so the TOP box starts unticked.

A frozen run is stopped (SIGSTOP) part of the way and continued (SIGCONT)
a few seconds later, as a frozen session or a machine put to sleep would
be: the seconds it missed must still count.

Beside each run, under the same load, the floor: the window manager's own
round trip for a _NET_WM_STATE request from a window of the bench's (see
xdesk.WmProbe), which every error here includes once."""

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


def one_run(desk, probe, seconds, loaded, frozen=None):
    """The run's error and the window manager's round trip just before it, in ms."""
    proc, win = drive.launch(desk)
    try:
        time.sleep(1.0)
        with drive.Hogs() if loaded else contextlib.nullcontext():
            wm = probe.round_trip_ms()
            t_ret = drive.start(desk, win, seconds)
            if frozen:
                freeze(proc, t_ret, *frozen)
            t_above = desk.wait_above(win, t_ret + int((seconds + 10) * 1e9))
        if t_above is None:
            return None, wm
        drive.acknowledge(desk, win)
        time.sleep(0.2)
        return (t_above - t_ret) / 1e6 - seconds * 1000.0, wm
    finally:
        xdesk.stop(proc)


def series(desk, probe, seconds, n, loaded, frozen, label):
    """n runs of one kind, printed as they end; their errors, the window
    manager's round trips beside them, and a summary of each."""
    errs, wms = [], []
    for _ in range(n):
        e, wm = one_run(desk, probe, seconds, loaded, frozen)
        errs.append(e)
        wms.append(wm)
        print(f"exact {seconds} s {label}: {'no alarm' if e is None else f'{e:+.1f} ms'}"
              f" (window manager {'–' if wm is None else f'{wm:.1f} ms'})", flush=True)
    good = [e for e in errs if e is not None]
    wm_good = [w for w in wms if w is not None]
    return {
        "seconds": seconds,
        "loaded": loaded,
        "errors_ms": [None if e is None else round(e, 2) for e in errs],
        "median_ms": statistics.median(good) if good else None,
        "min_ms": min(good) if good else None,
        "max_ms": max(good) if good else None,
        "worst_ms": max(good, key=abs) if good else None,
        "wm_ms": [None if w is None else round(w, 2) for w in wms],
        "wm_median_ms": statistics.median(wm_good) if wm_good else None,
        "wm_max_ms": max(wm_good) if wm_good else None,
    }


def main():
    ap = results.parser()
    ap.add_argument("--durations", default="5,60")
    ap.add_argument("--runs", type=int, default=10, help="runs of each kind (at least 10)")
    ap.add_argument("--frozen", default="12:2:5",
                    help="DURATION:AT:FOR, a run stopped AT s in for FOR s; empty for none")
    a = ap.parse_args()
    prompt = drive.observe_promptly()
    if a.runs < 10:
        ap.error("--runs: at least 10, or a median and a spread say little")
    desk = xdesk.Desk()
    probe = xdesk.WmProbe(desk)
    out = {"observer_realtime": prompt, "hogs": drive.Hogs.count(), "runs": []}
    try:
        for loaded in (False, True):
            for seconds in (int(x) for x in a.durations.split(",")):
                out["runs"].append(series(desk, probe, seconds, a.runs, loaded, None,
                                          "loaded" if loaded else "idle"))
        if a.frozen:
            seconds, at_s, for_s = (float(x) for x in a.frozen.split(":"))
            run = series(desk, probe, int(seconds), a.runs, False, (at_s, for_s),
                         f"stopped {for_s:g} s from {at_s:g} s")
            run["frozen"] = {"at_s": at_s, "for_s": for_s}
            out["runs"].append(run)
    finally:
        probe.close()
        results.save(a.out, out)


if __name__ == "__main__":
    main()
