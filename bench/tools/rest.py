# SPDX-License-Identifier: MIT
"""Memory once idle, and what a program costs while nobody touches it.

Each program runs alone (its shared pages would otherwise be split with the
others and its PSS would shrink). Rest is measured twice in a row: a toolkit
may wake once a while after its last paint (Qt's pixmap cache flushes 30 s
after an insertion, once), which the first window shows and the second,
if nothing is periodic, does not. corvana-timer is also measured while it
counts down, during the alarm, and at rest again after the alarm has been
acknowledged (the audio path is open by then). KTimer and GNOME Clocks are
measured while their own countdowns run and after they end (see peers.py)."""

import time

import drive
import peers
import procstat
import programs
import results
import xdesk

SETTLE_S = 5.0


def measure(pid, seconds):
    c = procstat.SwitchCounter(pid)
    c.start()
    time.sleep(seconds)
    return c.stop()


def peer(desk, name, window):
    p = programs.PROGRAMS[name]
    proc, res = desk.launch(p["argv"], programs.env_plain(), p["title"], want="mapped")
    try:
        if res["named_ms"] is None:
            raise RuntimeError(f"{name} showed no window")
        time.sleep(SETTLE_S)
        out = {"mapped": res["mapped_ms"] is not None, "memory_kib": procstat.memory_kib(proc.pid)}
        out["rest"] = measure(proc.pid, window)
        out["rest_later"] = measure(proc.pid, window)
        if name in peers.COUNTDOWNS:
            start, out["end"] = peers.COUNTDOWNS[name]
            run_s = int(window) + 5
            t_start = start(desk, res["window"], run_s)
            time.sleep(max(0.0, (t_start - time.monotonic_ns()) / 1e9 + 2.0))
            out["counting"] = measure(proc.pid, window)
            time.sleep(max(0.0, (t_start - time.monotonic_ns()) / 1e9 + run_s + 1.0))
            out["alarm"] = measure(proc.pid, window)
        return out
    finally:
        xdesk.stop(proc)


def corvana(desk, window):
    proc, win = drive.launch(desk)
    try:
        time.sleep(SETTLE_S)
        out = {"mapped": True, "memory_kib": procstat.memory_kib(proc.pid)}
        out["rest"] = measure(proc.pid, window)
        out["rest_later"] = measure(proc.pid, window)

        run_s = int(window) + 5
        t_ret = drive.start(desk, win, run_s)
        time.sleep(2.0)
        out["counting"] = measure(proc.pid, window)

        t_above = desk.wait_above(win, t_ret + int((run_s + 10) * 1e9))
        if t_above is None:
            raise RuntimeError("the alarm never came")
        time.sleep(1.0)
        out["alarm"] = measure(proc.pid, window)
        out["memory_alarm_kib"] = procstat.memory_kib(proc.pid)

        drive.acknowledge(desk, win)
        time.sleep(2.0)
        out["rest_after_alarm"] = measure(proc.pid, window)
        out["rest_after_alarm_later"] = measure(proc.pid, window)
        return out
    finally:
        xdesk.stop(proc)


def main():
    ap = results.parser(window=30.0)
    ap.add_argument("names", nargs="+")
    a = ap.parse_args()
    desk = xdesk.Desk()
    out = {}
    for name in a.names:
        if name == "corvana-timer":
            out[name] = corvana(desk, a.window)
        else:
            out[name] = peer(desk, name, a.window)
        r = out[name]
        print(f"rest {name}: RSS {r['memory_kib']['Rss'] / 1024:.1f} MiB, "
              f"PSS {r['memory_kib']['Pss'] / 1024:.1f} MiB, "
              f"{r['rest']['wakeups_per_s']:.2f} then {r['rest_later']['wakeups_per_s']:.2f} "
              f"wake-ups/s at rest", flush=True)
        time.sleep(0.5)
    results.save(a.out, out)


if __name__ == "__main__":
    main()
