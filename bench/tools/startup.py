# SPDX-License-Identifier: MIT
"""Start-up: from just before exec to the first map of the program's window.

The programs take turns run by run, so a noisy stretch of the shared machine
hits all of them alike. Accessibility is off for all of them."""

import statistics
import time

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
    samples = {n: {"named_ms": [], "mapped_ms": [], "failed": 0} for n in a.names}
    for i in range(a.warmup + a.runs):
        for name in a.names:
            p = programs.PROGRAMS[name]
            proc, res = desk.launch(p["argv"], env, p["title"], want="mapped", timeout=15)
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
        }
        print(f"startup {name}: median {out[name]['mapped_median_ms']} ms "
              f"({len(m)} runs, {s['failed']} failed)", flush=True)
    results.save(a.out, out)


if __name__ == "__main__":
    main()
