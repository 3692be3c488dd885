# SPDX-License-Identifier: MIT
"""How long the GUI thread stays away from its event loop, from perf.

The program runs under `perf record -k mono` with the syscall and scheduler
tracepoints. The GUI thread waits for work in poll/ppoll; from one return
from that wait to the next call of it, it is handling something. The longest
such stretch is the longest the GUI thread could not answer anything. Time
spent runnable but not running (preempted by other load) is counted apart,
so a busy machine does not pass for a slow handler."""

import subprocess

# x86_64: poll, ppoll, epoll_wait, epoll_pwait, epoll_pwait2
WAITS = {7, 271, 232, 281, 441}
EVENTS = "raw_syscalls:sys_enter,raw_syscalls:sys_exit,sched:sched_switch,sched:sched_wakeup"


def perf_works():
    try:
        r = subprocess.run(["perf", "stat", "-e", "raw_syscalls:sys_enter", "--", "true"],
                           capture_output=True, text=True, timeout=20)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return r.returncode == 0 and "not supported" not in r.stderr


def wrap(argv, data):
    return ["perf", "record", "-q", "-k", "mono", "-e", EVENTS, "-o", data, "--"] + argv


def gaps(data, tid, t_from_ns, t_to_ns):
    """[(start_ns, wall_ms, preempted_ms)] for each stretch of the thread
    outside its event loop wait that starts inside the window."""
    out = subprocess.run(["perf", "script", "-i", data, "-F", "tid,time,event,trace",
                          "--ns"], capture_output=True, text=True).stdout
    result = []
    busy_since = None
    preempted_ns = 0
    off_since = None
    for line in out.splitlines():
        parts = line.split(None, 3)
        if len(parts) < 3:
            continue
        try:
            t_tid = int(parts[0])
            t = int(round(float(parts[1].rstrip(":")) * 1e9))
        except ValueError:
            continue
        ev = parts[2].rstrip(":")
        rest = parts[3] if len(parts) > 3 else ""
        if ev == "sched:sched_switch":
            # prev_pid=... prev_state=R ==> next_pid=...
            prev_tid = _field(rest, "prev_pid")
            next_tid = _field(rest, "next_pid")
            if prev_tid == tid and busy_since is not None and " prev_state=R" in rest:
                off_since = t
            if next_tid == tid and off_since is not None:
                preempted_ns += t - off_since
                off_since = None
            continue
        if t_tid != tid or not rest.startswith("NR "):
            continue
        nr = int(rest.split()[1])
        if nr not in WAITS:
            continue
        if ev == "raw_syscalls:sys_exit":
            busy_since = t
            preempted_ns = 0
        elif ev == "raw_syscalls:sys_enter" and busy_since is not None:
            if t_from_ns <= busy_since <= t_to_ns:
                result.append((busy_since, (t - busy_since) / 1e6, preempted_ns / 1e6))
            busy_since = None
    return result


def _field(text, key):
    i = text.find(key + "=")
    if i < 0:
        return None
    v = text[i + len(key) + 1:].split()[0]
    try:
        return int(v)
    except ValueError:
        return None
