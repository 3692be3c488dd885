# SPDX-License-Identifier: MIT
"""Turns one run's records into the table printed and kept in RESULTS.md."""

import argparse
import datetime
import json
import os
import platform
import statistics
import subprocess

ME = "corvana-timer"
LABEL = {"corvana-timer": "corvana-timer", "qt-floor": "Qt floor (one QLabel)",
         "ktimer": "KTimer", "gnome-clocks": "GNOME Clocks"}


def load(run, name):
    try:
        with open(os.path.join(run, name + ".json")) as f:
            return json.load(f)
    except (FileNotFoundError, json.JSONDecodeError):
        return None


def sh(*argv):
    try:
        return subprocess.run(argv, capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "?"


def pkg(name):
    return sh("dpkg-query", "-W", "-f=${Version}", name)


def machine(run, build):
    cpu = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kib = int(f.readline().split()[1])
    with open("/etc/debian_version") as f:
        debian = f.read().strip()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    try:
        with open(os.path.join(run, "revision")) as f:
            rev = f.read().strip()
    except FileNotFoundError:
        rev = sh("git", "-C", root, "describe", "--always", "--dirty")
    return [
        f"- Date: {started(run)}",
        f"- Machine: {os.cpu_count()} cores, {cpu}, "
        f"{mem_kib / 1024 / 1024:.1f} GiB memory; kernel {platform.release()}; Debian {debian}",
        f"- Versions: Qt {pkg('libqt6core6')}, KTimer {pkg('ktimer')}, "
        f"GNOME Clocks {pkg('gnome-clocks')}, PulseAudio {pkg('pulseaudio')}, "
        f"Xvfb {pkg('xvfb')}, openbox {pkg('openbox')}",
        f"- corvana-timer: {rev if rev != '?' else 'not committed yet'}, "
        f"Release build in {os.path.relpath(build, root)}",
    ] + load_line(run)


def read(run, name):
    try:
        with open(os.path.join(run, name)) as f:
            return f.read().strip()
    except FileNotFoundError:
        return ""


def load_line(run):
    """The bench's cores, the machine's load average (1, 5, 15 min) at the
    start and the end, and the caller's note on what else was running."""
    start, end, note = read(run, "load-start"), read(run, "load-end"), read(run, "note")
    where = read(run, "cores")
    if not where:
        cores = sorted(os.sched_getaffinity(0))
        where = (f"{cores[0]}-{cores[-1]}" if cores == list(range(cores[0], cores[-1] + 1))
                 else ",".join(map(str, cores)))
    line = f"- Load: the bench on cores {where} of {os.cpu_count()}"
    if start:
        line += f"; load average {start} at the start, {end or '?'} at the end"
    return [line + (f"; {note}" if note else "")]


def started(run):
    try:
        with open(os.path.join(run, "started")) as f:
            return f.read().strip()
    except FileNotFoundError:
        return datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z")


def f1(x, nd=1):
    return "–" if x is None else f"{x:.{nd}f}"


def verdict(ok, note=""):
    return ("met" if ok else "**missed**") + note


def table(head, rows):
    out = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    out += ["| " + " | ".join(str(c) for c in r) + " |" for r in rows]
    return out


def startup_section(s, targets):
    out = ["## Start-up", "",
           "From just before exec to the first MapNotify of the program's window "
           "(accessibility off for every program), programs taking turns run by run; "
           f"{s[ME]['runs']} runs each after 2 warm-ups. The floor is the one-label Qt "
           "program, measured in the same turns. KTimer counts as up when its "
           "\"Timer Settings — KTimer\" window maps, which it does on this desktop (openbox, "
           "no system tray); where it keeps that window unmapped, the moment the window "
           "exists with its title counts instead, and the last column says so. CPU: the run "
           "time the program's threads have had when its map is seen, the work of start-up "
           "without the waits for a busy machine.", ""]
    me = s[ME]["mapped_median_ms"]
    fl = s.get("qt-floor", {}).get("mapped_median_ms")
    rows = []
    for name, r in s.items():
        med = r["mapped_median_ms"]
        what = "mapped"
        if med is None and r["named_median_ms"] is not None:
            med, what = r["named_median_ms"], "window created and titled (never mapped)"
        cpu = (f"{r['cpu_median_ms']:.1f} ({r['cpu_min_ms']:.1f} – {r['cpu_max_ms']:.1f})"
               if r.get("cpu_median_ms") is not None else "–")
        fl_cpu = s.get("qt-floor", {}).get("cpu_median_ms")
        rows.append([LABEL[name], r["runs"], f1(med), f1(r["mapped_min_ms"]),
                     f1(r["mapped_max_ms"]), f"{med / fl:.2f}" if med and fl else "–", cpu,
                     f"{r['cpu_median_ms'] / fl_cpu:.2f}"
                     if r.get("cpu_median_ms") and fl_cpu else "–", what])
    out += table(["program", "runs", "median ms", "min ms", "max ms", "× Qt floor",
                  "CPU ms by the map, median (min – max)", "CPU × Qt floor", "counts as up"],
                 rows)
    kt = s.get("ktimer", {}).get("mapped_median_ms") or s.get("ktimer", {}).get("named_median_ms")
    if me and kt:
        targets.append(("start-up ≤ 1/3 of KTimer's", f"{me:.1f} ms vs {kt / 3:.1f} ms",
                        me <= kt / 3))
    if me and fl:
        targets.append(("start-up within 1.15× of the Qt floor",
                        f"{me / fl:.2f}× (median {me:.1f} ms vs {fl:.1f} ms)",
                        me <= 1.15 * fl))
    return out + [""]


def memory_section(r, targets):
    out = ["## Memory", "",
           "Each program alone, 5 s after its window is up: /proc/PID/smaps_rollup.", ""]
    me = r[ME]["memory_kib"]["Rss"]
    rows = []
    for name, v in r.items():
        m = v["memory_kib"]
        rows.append([LABEL[name], f1(m["Rss"] / 1024), f1(m["Pss"] / 1024),
                     f1(m.get("Pss_Anon", 0) / 1024), f"{m['Rss'] / me:.2f}"])
    if "memory_alarm_kib" in r[ME]:
        m = r[ME]["memory_alarm_kib"]
        rows.append([f"{ME}, during the alarm", f1(m["Rss"] / 1024), f1(m["Pss"] / 1024),
                     f1(m.get("Pss_Anon", 0) / 1024), f"{m['Rss'] / me:.2f}"])
    out += table(["program", "RSS MiB", "PSS MiB", "anon PSS MiB", f"RSS × {ME}"], rows)
    if "ktimer" in r:
        kt = r["ktimer"]["memory_kib"]["Rss"]
        targets.append(("RSS ≤ half of KTimer's",
                        f"{me / 1024:.1f} MiB vs {kt / 2 / 1024:.1f} MiB", me <= kt / 2))
    return out + [""]


STATES = {
    "rest": "rest, from 5 s after start",
    "rest_later": "rest, the next window",
    "counting": "counting down",
    "alarm": "alarm",
    "rest_after_alarm": "rest after the alarm",
    "rest_after_alarm_later": "rest after the alarm, the next window",
}


def idle_section(r, targets):
    w = r[ME]["rest"]["seconds"]
    out = ["## Idle cost", "",
           f"Over {w:.0f} s each: CPU time (scheduler run time of all threads; clock ticks of "
           "the group in brackets) and wake-ups (voluntary + involuntary context switches "
           "of all threads, /proc/PID/task/*/status, sampled every 100 ms so that threads "
           "that come and go count too). Rest is measured twice in a row, to tell a one-off "
           "wake-up from a periodic one. Each state is one window of one program; its "
           "tenths (10 stretches of a tenth of the window each) show how steady the rate "
           "is. The floor is the one-label Qt program, at rest.", ""]
    rows = []
    for name, v in r.items():
        for state, label in STATES.items():
            if state not in v:
                continue
            if state == "alarm" and "end" in v:
                label = "after its countdown's end"
            c = v[state]
            busy = ", ".join(f"{k} {a + b}" for k, (a, b) in
                             sorted(c["per_thread"].items(), key=lambda kv: -sum(kv[1]))[:4])
            when = c.get("woke_at_s")
            n = c["voluntary"] + c["involuntary"]
            tenths = c.get("tenths_per_s")
            rows.append([LABEL[name], label,
                         f"{c['run_ms']:.1f} ({c['cpu_s'] * 1000:.0f})", f"{c['cpu_pct']:.3f}",
                         f"{c['wakeups_per_s']:.2f}",
                         f"{statistics.median(tenths):.2f} ({min(tenths):.2f} – {max(tenths):.2f})"
                         if tenths else "–", f"{c['voluntary']}+{c['involuntary']}",
                         ", ".join(f"{x:g}" for x in when) if when and n else "–",
                         f"{c['threads']} ({c['threads_born']} new)", busy or "–"])
    out += table(["program", "state", "CPU ms", "CPU %", "wake-ups/s",
                  "wake-ups/s in each tenth, median (min – max)", "vol+invol",
                  "woke at s", "threads", "switches by thread (#n: nth thread; * = born in "
                  "the window)"], rows)
    out += side_by_side(r)
    me = r[ME]
    if "counting" in me:
        c = me["counting"]
        targets.append(("counting down ≤ 2 wake-ups/s",
                        f"{c['wakeups_per_s']:.2f}/s ({c['voluntary'] / c['seconds']:.2f}/s "
                        "voluntary)", c["wakeups_per_s"] <= 2))
    n = {k: me[k]["voluntary"] + me[k]["involuntary"] for k in STATES if k in me and
         k.startswith("rest")}
    later = [k for k in n if k.endswith("_later")]
    first = [k for k in n if not k.endswith("_later")]
    periodic = any(n[k] for k in later)
    measured = "; ".join(f"{n[k]} in {STATES[k]}" for k in n)
    note = ""
    if not periodic and any(n[k] for k in first):
        note = " (one-off wake-ups only, none periodic)"
    targets.append(("no wake-ups at rest", measured, not any(n.values()), note))
    if "alarm" in me:
        alarm = me["alarm"]["wakeups_per_s"]
        targets.append(("≤ 8 wake-ups/s during the alarm", f"{alarm:.2f}/s", alarm <= 8))
    return out + [""]


def side_by_side(r):
    """Wake-ups while each timer counts down and when it ends, in one table."""
    have = [(n, v) for n, v in r.items() if "counting" in v]
    if not have:
        return []
    out = ["", "Counting down and at the end, each program with its own countdown "
           "(wake-ups/s, voluntary in brackets; the rest are preemptions by other load):", ""]
    rows = []

    def cell(c):
        return f"{c['wakeups_per_s']:.2f} ({c['voluntary'] / c['seconds']:.2f})"

    for name, v in have:
        end = v.get("end", "rings and flashes until acknowledged")
        rows.append([LABEL[name], cell(v["counting"]),
                     cell(v["alarm"]) if "alarm" in v else "–", end])
    return out + table(["program", "counting down", "alarm / after the end",
                        "what its end does"], rows)


def paint_section(p, targets):
    out = ["## Paint cost", "",
           "One repaint a second, while counting down: corvana-timer (which turns Qt's "
           "shared-memory images off), and the Qt floor program ticking once a second in a "
           "window of the same size, with Qt's default shared-memory images and without "
           "(QT_XCB_NO_MITSHM=1). Per repaint: CPU time of the program (all threads) and of "
           "the X server, each over the window divided by its seconds.", ""]
    label = {"corvana-timer": "corvana-timer",
             "qt-floor shared memory": "Qt floor, shared-memory images",
             "qt-floor socket": "Qt floor, pixels over the socket"}
    rows = [[label.get(k, k), f"{v['wakeups_per_s']:.2f}", f"{v['voluntary_per_s']:.2f}",
             f"{v['program_ms_per_repaint']:.3f}", f"{v['server_ms_per_repaint']:.3f}"]
            for k, v in p.items()]
    out += table(["program", "wake-ups/s", "voluntary/s", "program ms per repaint",
                  "X server ms per repaint"], rows)
    return out + [""]


def spread(d, nd=1):
    """median (min–max) of a summary with median_ms, min_ms and max_ms."""
    if d.get("median_ms") is None:
        return "–"
    return f"{d['median_ms']:.{nd}f} ({d['min_ms']:.{nd}f} – {d['max_ms']:.{nd}f})"


def exact_section(e, targets):
    out = ["## Exactness", "",
           "Error = (moment _NET_WM_STATE_ABOVE appears − moment the X server took the "
           "release of Return) − set duration; a fresh program per run. Loaded: a busy "
           f"loop on each of the {e.get('hogs', os.cpu_count())} cores the bench runs on, "
           "at normal priority like the program, the X server and the window manager"
           + (" (the observer runs SCHED_FIFO so that its own lateness does not count)."
              if e.get("observer_realtime") else ".")
           + " Frozen: the program stopped with SIGSTOP part of the way and continued "
           "with SIGCONT, as a frozen session or a sleeping machine would be; the "
           "seconds it missed still count. The floor, taken just before each run under the "
           "same load: the window manager's own round trip for a _NET_WM_STATE request from "
           "a window of the bench's, which every error includes once.", ""]
    rows = []
    worst = {False: 0.0, True: 0.0}
    over = {False: 0, True: 0}
    total = {False: 0, True: 0}
    wm_max = 0.0
    for run in e["runs"]:
        errs = ", ".join("none" if x is None else f"{x:+.1f}" for x in run["errors_ms"])
        frozen = run.get("frozen")
        machine = "loaded" if run["loaded"] else "idle"
        if frozen:
            machine += f", stopped {frozen['for_s']:g} s from {frozen['at_s']:g} s"
        good = [x for x in run["errors_ms"] if x is not None]
        wm = [x for x in run.get("wm_ms", []) if x is not None]
        wm_cell = (f"{run['wm_median_ms']:.1f} ({min(wm):.1f} – {max(wm):.1f})" if wm else "–")
        n_over = sum(1 for x in good if abs(x) > 20)
        rows.append([f"{run['seconds']} s", machine, len(run["errors_ms"]),
                     spread(run) if good and "min_ms" in run else f1(run["median_ms"]),
                     n_over, wm_cell, errs])
        key = bool(frozen)
        total[key] += len(run["errors_ms"])
        over[key] += n_over + sum(1 for x in run["errors_ms"] if x is None)
        if any(x is None for x in run["errors_ms"]):
            worst[key] = float("inf")
        elif run["worst_ms"] is not None:
            worst[key] = max(worst[key], abs(run["worst_ms"]))
        if not frozen and wm:
            wm_max = max(wm_max, max(wm))
    out += table(["duration", "machine", "runs", "median error ms (min – max)", "over 20 ms",
                  "window manager's round trip ms, median (min – max)", "each run ms"], rows)
    targets.append(("alarm error within 20 ms, every duration, idle or loaded",
                    f"{over[False]} of {total[False]} runs over 20 ms, worst "
                    f"{worst[False]:+.1f} ms; the window manager's round trip up to "
                    f"{wm_max:.1f} ms", over[False] == 0))
    if any(run.get("frozen") for run in e["runs"]):
        targets.append(("alarm within 300 ms of the set duration after a frozen stretch",
                        f"worst {worst[True]:+.1f} ms over {total[True]} runs",
                        worst[True] <= 300))
    return out + [""]


def respond_section(r, targets):
    out = ["## Responsiveness", ""]
    loop = r.get("loop")
    if loop:
        out += ["The GUI thread under `perf record` (syscall and scheduler tracepoints): each "
                "stretch from its return from the event loop's poll to its next poll is time in "
                "which it could answer nothing. Over 10 s during the alarm (a tone every "
                "500 ms), and 5 s at rest before it.", ""]
        rows = [[k, v["stretches"], f1(v["p99_ms"], 2), f1(v["max_ms"], 2),
                 f1(v["max_not_preempted_ms"], 2)] for k, v in loop.items()]
        out += table(["state", "stretches", "p99 ms", "longest ms",
                      "longest, less preemption ms"], rows)
        out += [""]
    out += ["Round trip of an AT-SPI question (Name of the application's root accessible, "
            "answered on the GUI thread) about every 20 ms (±25 %, so that the questions fall "
            "at every moment of the alarm's period) for 10 s, through the accessibility bus. "
            "It goes through two more processes (the bus and the asker), so on a shared "
            "machine its noise floor, seen at rest, can exceed the thing measured; "
            "\"tone\" holds the questions sent in the first 200 ms after a tick, "
            "\"between\" the others.", ""]
    rows = [[k.replace("_", " "), v["queries"], f1(v["median_ms"], 2), f1(v["p99_ms"], 2),
             f1(v["max_ms"], 2), v.get("over_5ms", "–")]
            for k, v in r.items() if isinstance(v, dict) and "queries" in v]
    out += table(["state", "queries", "median ms", "p99 ms", "max ms", "over 5 ms"], rows)
    if loop and "alarm" in loop:
        a = loop["alarm"]
        targets.append(("GUI thread never blocked > 5 ms by the tone",
                        f"longest stretch away from the event loop during the alarm "
                        f"{a['max_ms']:.2f} ms ({a['max_not_preempted_ms']:.2f} ms less "
                        f"preemption); AT-SPI max {r['alarm']['max_ms']:.1f} ms in the alarm, "
                        f"{r['rest']['max_ms']:.1f} ms at rest",
                        a["max_not_preempted_ms"] <= 5))
    elif "alarm" in r:
        targets.append(("GUI thread never blocked > 5 ms by the tone",
                        f"AT-SPI max {r['alarm']['max_ms']:.2f} ms during the alarm, "
                        f"{r['rest']['max_ms']:.2f} ms at rest", r["alarm"]["max_ms"] <= 5))
    return out + [""]


def tone_section(t, targets):
    out = ["## Tone latency", "",
           "parec records rec.monitor while a silent stream keeps the null sink running, so "
           "sample n of the recording went through the sink at t0 + n/48000 s; t0 is the "
           "lower envelope of (arrival time − samples so far / 48000) over all blocks, on "
           "the same monotonic clock that saw _NET_WM_STATE_ABOVE, to within one sink block "
           "(parec asks for 1 ms). A tone's onset is the first millisecond louder than a tenth "
           "of its peak (tests/harness/audio.py), about 1 ms into its fade-in. Tick k is due at "
           "end + 500 ms × k; latency = onset − due time. The end itself is seen after the "
           "window manager's round trip, which makes the latency look shorter by that. "
           f"A fresh program per run, {t['ticks']} ticks each; loaded: a busy loop on each of "
           f"the {t['hogs']} cores the bench runs on. The floor, beside each run under the "
           "same load: a 50 ms tone written to a playback stream already open (pacat), from "
           "the write to its onset. Values below zero are a tone sounding before its due "
           "time as seen here: the program's ticks count from its own end, a window "
           "manager's round trip before that end is seen, and the recording's clock may read "
           "up to a block early, as the floor shows.", ""]
    rows = []
    worst_first = None
    every_max = None
    late = 0
    firsts_n = 0
    for srs in t["series"]:
        firsts = [r["latency_ms"][0] for r in srs["runs"] if r["latency_ms"]]
        n_late = sum(1 for x in firsts if x > 50)
        n_early = sum(1 for x in firsts if x < -5)
        every = [x for r in srs["runs"] for x in r["latency_ms"]]
        ticks_late = sum(1 for x in every if x > 50)
        gaps = [g for r in srs["runs"] for g in r["tick_gaps_ms"]]
        lengths = [r["tone_length_ms"] for r in srs["runs"] if r["tone_length_ms"] is not None]
        rows.append(["loaded" if srs["loaded"] else "idle", len(srs["runs"]),
                     spread(srs["first"]), n_late, spread(srs["every"]),
                     f"{ticks_late} of {len(every)}", srs["ticks_missing"],
                     f"{min(gaps):.1f} – {max(gaps):.1f}" if gaps else "–",
                     f"{min(lengths):.1f} – {max(lengths):.1f}" if lengths else "–",
                     spread(srs["floor"])])
        late += n_late + n_early + (len(srs["runs"]) - len(firsts))
        firsts_n += len(srs["runs"])
        if srs["first"]["max_ms"] is not None:
            worst_first = max(worst_first or -1e9, srs["first"]["max_ms"])
        if srs["every"]["max_ms"] is not None:
            every_max = max(every_max or -1e9, srs["every"]["max_ms"])
    out += table(["machine", "runs", "first tone ms, median (min – max)", "first over 50 ms",
                  "every tick ms, median (min – max)", "ticks over 50 ms", "ticks without a tone",
                  "gaps between onsets ms", "first tone's length ms",
                  "tone to an open stream ms, median (min – max)"], rows)
    if worst_first is not None:
        targets.append(("tone onset within 50 ms of the tick",
                        f"first tone over 50 ms (or missing, or early) in {late} of {firsts_n} "
                        f"runs, worst first {worst_first:+.1f} ms; worst of every tick "
                        f"{every_max:+.1f} ms", late == 0 and every_max <= 50))
    return out + [""]


# The section bench/wine.sh writes on its own; a run of bench/run.sh keeps it.
WINE_HEADING = "## Wake-ups under Wine"


def with_section(text, section, heading=WINE_HEADING):
    """`text` with its section under `heading` replaced by `section` (which
    starts with that heading), or with `section` added at its end."""
    start = text.find(heading + "\n")
    if start < 0:
        return text.rstrip() + "\n\n" + section.rstrip() + "\n" if section else text
    end = text.find("\n## ", start + len(heading))
    rest = text[end + 1:] if end >= 0 else ""
    return text[:start] + section.rstrip() + "\n" + ("\n" + rest if rest else "")


def section_of(text, heading=WINE_HEADING):
    start = text.find(heading + "\n")
    if start < 0:
        return ""
    end = text.find("\n## ", start + len(heading))
    return text[start:end + 1] if end >= 0 else text[start:]


def read_text(path):
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--run")
    ap.add_argument("--invocation")
    ap.add_argument("--build")
    ap.add_argument("--results", required=True)
    ap.add_argument("--section", help="a section to put into the results as it stands "
                    "(bench/wine.sh's), leaving the rest of them as they are")
    a = ap.parse_args()
    if a.section:
        section = read_text(a.section)
        text = with_section(read_text(a.results) or "# Corvana Timer benchmark\n", section)
        print(section)
        with open(a.results, "w") as f:
            f.write(text)
        return
    if not (a.run and a.invocation and a.build):
        ap.error("--run, --invocation and --build are needed to write the whole results")

    targets = []
    body = []
    for name, section in (("startup", startup_section), ("rest", memory_section),
                          ("rest", idle_section), ("paint", paint_section),
                          ("exact", exact_section),
                          ("respond", respond_section), ("tone", tone_section)):
        data = load(a.run, name)
        if data is None:
            continue
        try:
            body += section(data, targets)
        except (KeyError, TypeError, ZeroDivisionError) as exc:
            body += [f"({name}: incomplete record, {exc!r})", ""]

    lines = ["# Corvana Timer benchmark", ""] + machine(a.run, a.build) + [
        "- Desktop: Xvfb 1280×1024×24 on a private display, openbox, session D-Bus with the "
        "AT-SPI bus, PulseAudio with a null sink as default; everything private to the run",
        "- The machine is shared and noisy: read medians and ratios, not single runs.", "",
        "Commands:", "", "```", a.invocation]
    try:
        with open(os.path.join(a.run, "commands.txt")) as f:
            lines += ["# steps, run in bench/tools with /usr/bin/python3:"] + \
                     ["#   " + l.rstrip() for l in f]
    except FileNotFoundError:
        pass
    lines += ["```", "", "## Targets", ""]
    lines += table(["target", "measured", ""], [[t[0], t[1], verdict(*t[2:])] for t in targets])
    lines += [""] + body
    text = with_section("\n".join(lines).rstrip() + "\n", section_of(read_text(a.results)))
    print(text)
    with open(a.results, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
