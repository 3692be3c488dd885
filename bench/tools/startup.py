# SPDX-License-Identifier: MIT
"""Start-up: from just before exec to the first map of the program's window.

The programs take turns run by run, so a noisy stretch of the shared machine
hits all of them alike. Accessibility is off for all of them. Beside the
time, the CPU time the program's threads have had when the map is seen (the
scheduler's run time): it counts the work start-up does and not the waits
for a busy machine, so it tells a slower start from a noisier one."""

import statistics
import time

import procstat
import programs
import results
import xdesk


def main():
    ap = results.parser()
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--warmup", type=int, default=2)
    ap.add_argument("names", nargs="+")
    a = ap.parse_args()

    desk = xdesk.Desk()
    env = programs.env_plain()
    samples = {n: {"named_ms": [], "mapped_ms": [], "cpu_ms": [], "failed": 0} for n in a.names}
    for i in range(a.warmup + a.runs):
        for name in a.names:
            p = programs.PROGRAMS[name]
            proc, res = desk.launch(p["argv"], env, p["title"], want="mapped", timeout=15)
            cpu_ms = sum(v[3] for v in procstat.thread_switches(proc.pid).values()) / 1e6
            xdesk.stop(proc)
            # Lets the window manager finish with the old window.
            time.sleep(0.3)
            if i < a.warmup:
                continue
            if res["mapped_ms"] is None:
                samples[name]["failed"] += 1
                if res["named_ms"] is not None:
                    samples[name]["named_ms"].append(res["named_ms"])
                continue
            samples[name]["named_ms"].append(res["named_ms"])
            samples[name]["mapped_ms"].append(res["mapped_ms"])
            samples[name]["cpu_ms"].append(cpu_ms)

    out = {}
    for name, s in samples.items():
        m = s["mapped_ms"]
        out[name] = {
            "runs": len(m),
            "failed": s["failed"],
            "mapped_median_ms": statistics.median(m) if m else None,
            "mapped_min_ms": min(m) if m else None,
            "mapped_max_ms": max(m) if m else None,
            "named_median_ms": statistics.median(s["named_ms"]) if s["named_ms"] else None,
            "mapped_ms": [round(x, 1) for x in m],
            "cpu_median_ms": statistics.median(s["cpu_ms"]) if s["cpu_ms"] else None,
            "cpu_min_ms": min(s["cpu_ms"]) if s["cpu_ms"] else None,
            "cpu_max_ms": max(s["cpu_ms"]) if s["cpu_ms"] else None,
        }
        print(f"startup {name}: median {out[name]['mapped_median_ms']} ms "
              f"({len(m)} runs, {s['failed']} failed), CPU {out[name]['cpu_median_ms']} ms", flush=True)
    results.save(a.out, out)


if __name__ == "__main__":
    main()
