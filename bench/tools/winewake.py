# SPDX-License-Identifier: MIT
"""Wake-ups and CPU of the Windows program counting down under Wine, beside
the floor: a one-label Win32 program (bench/floor-win32) that updates its
label once a second from a SetTimer, built with the same toolchain and run
under the same Wine, in the same Wine desktop, taking turns run by run.

A wake-up is a context switch of any of the program's threads (voluntary +
involuntary, /proc/PID/task/*/status, sampled every 100 ms, procstat.py).
Under Wine every request to the wineserver is a round trip over a pipe that
puts the calling thread to sleep until the answer: a wake-up of the program
and one of the server. The server's own switches and CPU over the same
window are kept beside the program's.

    winewake.py --floor EXE --program NAME=EXE [--program NAME=EXE ...]
                [--runs 10] [--window 10] --out RECORD.json [--markdown FILE]
"""

import os
import statistics
import subprocess
import time

import procstat
import results
import winedesk  # the Wine tests' desktop: Xvfb, openbox, PulseAudio, a prefix
from harness.xsession import wait_until

SETTLE_S = 3.0
FLOOR_TITLE = "Win32 floor"


def wineserver_pid(prefix):
    """The wineserver of this prefix, found by the prefix in its environment."""
    needle = b"WINEPREFIX=" + prefix.encode() + b"\0"
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/comm") as f:
                if not f.read().startswith("wineserver"):
                    continue
            with open(f"/proc/{d}/environ", "rb") as f:
                if needle in f.read() + b"\0":
                    return int(d)
        except OSError:
            continue
    return None


def measure(desk, pid, window):
    """The program's and the wineserver's counts over one window."""
    # The pointer off every window, so no hover is part of the count.
    desk.x(["xdotool", "mousemove", str(desk.width - 1), str(desk.height - 1)])
    server = wineserver_pid(desk.env["WINEPREFIX"])
    p = procstat.SwitchCounter(pid)
    s = procstat.SwitchCounter(server) if server else None
    p.start()
    if s:
        s.start()
    time.sleep(window)
    out = p.stop()
    if s:
        srv = s.stop()
        out["server_wakeups_per_s"] = srv["wakeups_per_s"]
        out["server_cpu_pct"] = srv["cpu_pct"]
    return out


def run_floor(desk, exe, window):
    proc = desk.spawn("win32-floor", [winedesk.loader(), exe])
    try:
        found = []

        def mapped():
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{FLOOR_TITLE}$"],
                               env=desk.env, capture_output=True, text=True)
            found[:] = r.stdout.split()
            return bool(found)

        if not wait_until(mapped, 30):
            raise RuntimeError("the Win32 floor showed no window")
        time.sleep(SETTLE_S)
        return measure(desk, proc.pid, window)
    finally:
        desk.stop(proc)


def run_program(desk, exe, window):
    os.environ["CORVANA_TIMER_EXE"] = exe
    app = desk.launch()
    try:
        # Two minutes: the whole window counts down, the minutes field changes once.
        app.type("2", "0", "0", "Return")
        if not app.wait_for(lambda v: v.caption == "STP", "the countdown's start", 10):
            raise RuntimeError("the countdown did not start")
        time.sleep(SETTLE_S)
        return measure(desk, app.proc.pid, window)
    finally:
        desk.stop(app.proc)


def summary(samples, key):
    values = [s[key] for s in samples if s.get(key) is not None]
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values),
            "values": values}


# The program's wake-ups while counting, at most this many times the floor's.
TARGET = 1.2


def markdown(out, runs, window, revision, started):
    floor = out["floor"]["wakeups_per_s"]["median"]
    floor_cpu = out["floor"]["cpu_pct"]["median"]
    lines = [
        "## Wake-ups under Wine", "",
        f"- Date: {started}; corvana-timer.exe at {revision}; load average "
        f"{out['load'][0]} at the start, {out['load'][1]} at the end", "",
        f"The Windows program counting down under Wine {winedesk.wine_version()}, beside the "
        "floor: a one-label Win32 program (bench/floor-win32) updating its label once a second "
        "from a SetTimer, same toolchain, same Wine, same desktop (Xvfb, openbox, PulseAudio "
        "with its null sink), taking turns run by run, a fresh program each run. "
        f"{runs} runs each; each run watches {window:g} s, from {SETTLE_S:g} s after the "
        "countdown started (the floor: after its window mapped). Wake-ups: voluntary + "
        "involuntary context switches of all the program's threads (/proc/PID/task/*/status, "
        "sampled every 100 ms); CPU: the scheduler run time of those threads. Under Wine each "
        "request to the wineserver puts the asking thread to sleep until the answer, so the "
        "server's switches and CPU over the same window are beside them.", ""]
    rows = []
    for name, r in out.items():
        if name == "load":
            continue
        w = r["wakeups_per_s"]
        c = r["cpu_pct"]
        sw = r.get("server_wakeups_per_s")
        sc = r.get("server_cpu_pct")
        rows.append([
            name, str(len(w["values"])),
            f"{w['median']:.2f} ({w['min']:.2f} – {w['max']:.2f})",
            f"{w['median'] / floor:.2f}" if floor else "–",
            f"{c['median']:.3f} ({c['min']:.3f} – {c['max']:.3f})",
            f"{c['median'] / floor_cpu:.2f}" if floor_cpu else "–",
            f"{sw['median']:.2f}" if sw else "–",
            f"{sc['median']:.3f}" if sc else "–",
            r["threads"]])
    head = ["program", "runs", "wake-ups/s, median (min – max)", "× floor", "CPU %, median "
            "(min – max)", "CPU × floor", "wineserver wake-ups/s", "wineserver CPU %",
            "switches by thread, median run"]
    lines.append("| " + " | ".join(head) + " |")
    lines.append("|" + "---|" * len(head))
    lines += ["| " + " | ".join(str(c) for c in r) + " |" for r in rows]
    me = out["corvana-timer"]["wakeups_per_s"]["median"] if "corvana-timer" in out else None
    if me is not None and floor:
        ratio = me / floor
        lines += ["", f"Target: counting down within {TARGET:g}× the floor's wake-ups: "
                  f"{ratio:.2f}× ({me:.2f}/s vs {floor:.2f}/s), "
                  + ("met" if ratio <= TARGET else "**missed**") + "."]
    return "\n".join(lines) + "\n"


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    ap = results.parser(window=10.0)
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--floor", required=True, help="the Win32 floor's exe")
    ap.add_argument("--program", action="append", required=True,
                    help="NAME=EXE of a build of the Windows program")
    ap.add_argument("--markdown", help="where the section for RESULTS.md goes")
    ap.add_argument("--revision", default="?", help="what the program was built from")
    a = ap.parse_args()
    if a.runs < 10:
        ap.error("at least 10 runs a figure")
    programs = [p.split("=", 1) for p in a.program]
    started = time.strftime("%Y-%m-%d %H:%M %Z")
    load_start = load_average()
    samples = {"floor": []}
    samples.update({name: [] for name, _ in programs})
    with winedesk.WineDesktop() as desk:
        for k in range(a.runs):
            turn = [("floor", None)] + programs
            # Taking turns in both orders, so a trend in the machine's load
            # falls on each alike.
            if k % 2:
                turn.reverse()
            for name, exe in turn:
                r = run_floor(desk, a.floor, a.window) if exe is None else \
                    run_program(desk, exe, a.window)
                samples[name].append(r)
                print(f"run {k + 1} {name}: {r['wakeups_per_s']:.2f} wake-ups/s, "
                      f"CPU {r['cpu_pct']:.3f} %, wineserver "
                      f"{r.get('server_wakeups_per_s', 0):.2f}/s", flush=True)
    out = {}
    for name, s in samples.items():
        median_run = sorted(s, key=lambda r: r["wakeups_per_s"])[len(s) // 2]
        out[name] = {
            "wakeups_per_s": summary(s, "wakeups_per_s"),
            "cpu_pct": summary(s, "cpu_pct"),
            "server_wakeups_per_s": summary(s, "server_wakeups_per_s"),
            "server_cpu_pct": summary(s, "server_cpu_pct"),
            "threads": ", ".join(f"{t} {v + i}" for t, (v, i) in sorted(
                median_run["per_thread"].items(), key=lambda kv: -sum(kv[1]))) or "–",
            "samples": s,
        }
    out["load"] = [load_start, load_average()]
    results.save(a.out, out)
    text = markdown(out, a.runs, a.window, a.revision, started)
    print(text)
    if a.markdown:
        with open(a.markdown, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
