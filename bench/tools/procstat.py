# SPDX-License-Identifier: MIT
"""What /proc tells about a process from outside, without waking it."""

import os
import threading
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")


def memory_kib(pid):
    """Rss and Pss of the whole process, in KiB."""
    out = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("Rss", "Pss", "Pss_Anon", "Pss_File", "Pss_Shmem", "Private_Dirty"):
                out[key] = int(rest.split()[0])
    return out


def cpu_seconds(pid):
    """User and system time of the whole thread group, dead threads
    included (the kernel sums them into the group's stat)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rpartition(")")[2].split()
    # fields[0] is the state, the third field of stat; utime is the 14th.
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def thread_switches(pid):
    """{tid: (name, voluntary, involuntary, run_ns)} for the threads alive
    now; run_ns is the time on a CPU from schedstat, in nanoseconds."""
    out = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return out
    for tid in tids:
        name, vol, invol = "?", 0, 0
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith("Name:"):
                        name = line.split(None, 1)[1].strip()
                    elif line.startswith("voluntary_ctxt_switches:"):
                        vol = int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches:"):
                        invol = int(line.split()[1])
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                run_ns = int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue
        out[int(tid)] = (name, vol, invol, run_ns)
    return out


class SwitchCounter:
    """Context switches of all threads of a process over a window of time.

    The kernel keeps them per thread and forgets a thread's count when it
    exits, so the threads are sampled every `every` seconds and each one's
    last sample counts; a thread born inside the window counts from zero.
    What a thread does between its last sample and its exit is missed."""

    def __init__(self, pid, every=0.1):
        self.pid = pid
        self.every = every
        self.first = {}
        self.last = {}
        self.born = set()
        # Seconds into the window at which the sum of switches grew.
        self.changes = []
        self._total = None
        self._stop = threading.Event()
        self._thread = None

    def _sample(self):
        for tid, v in thread_switches(self.pid).items():
            if tid not in self.first:
                if self._started:
                    self.born.add(tid)
                    self.first[tid] = (v[0], 0, 0, 0)
                else:
                    self.first[tid] = v
            self.last[tid] = v
        total = sum(v[1] + v[2] for v in self.last.values())
        if self._started and self._total is not None and total != self._total:
            self.changes.append(round(time.monotonic() - self.t0, 1))
        if self._started:
            self.timeline.append((time.monotonic() - self.t0, total))
        self._total = total

    def start(self):
        self._started = False
        self._sample()
        self.cpu0 = cpu_seconds(self.pid)
        self.t0 = time.monotonic()
        # (seconds into the window, switches so far) at every sample.
        self.timeline = [(0.0, self._total)]
        self._started = True
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.wait(self.every):
            self._sample()

    def _tenths(self, seconds):
        def at(t):
            # The switches counted by the last sample at or before t.
            return max((n for when, n in self.timeline if when <= t + 1e-9), default=0)

        edges = [seconds * k / 10 for k in range(11)]
        return [round((at(b) - at(a)) / (b - a), 2) for a, b in zip(edges, edges[1:])]

    def stop(self):
        self._stop.set()
        self._thread.join()
        self._sample()
        seconds = time.monotonic() - self.t0
        cpu = cpu_seconds(self.pid) - self.cpu0
        per_thread = {}
        vol = invol = run_ns = 0
        # Threads often share the program's name; they are told apart by
        # their order of birth (#1 is the main thread).
        order = {tid: k + 1 for k, tid in enumerate(sorted(self.last))}
        for tid, (name, v1, i1, r1) in self.last.items():
            _, v0, i0, r0 = self.first[tid]
            dv, di = v1 - v0, i1 - i0
            vol += dv
            invol += di
            run_ns += r1 - r0
            if dv or di:
                key = f"#{order[tid]} {name}" + ("*" if tid in self.born else "")
                per_thread[key] = (dv, di)
        return {
            "seconds": seconds,
            # Wake-ups/s in each tenth of the window: how steady the rate is.
            "tenths_per_s": self._tenths(seconds),
            # Clock ticks of the whole group: coarse (10 ms) but complete.
            "cpu_s": cpu,
            # Scheduler run time of the sampled threads: fine-grained.
            "run_ms": run_ns / 1e6,
            "cpu_pct": 100.0 * run_ns / 1e9 / seconds,
            "voluntary": vol,
            "involuntary": invol,
            "wakeups_per_s": (vol + invol) / seconds,
            "threads": len(self.last),
            "threads_born": len(self.born),
            "per_thread": per_thread,
            # When the wake-ups came, for a window with only a few of them.
            "woke_at_s": self.changes if len(self.changes) <= 8 else None,
        }
