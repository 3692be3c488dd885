# SPDX-License-Identifier: MIT
"""What one repaint a second costs, with and without Qt's shared-memory images.

Qt's X11 backend hands each repaint to the X server as a shared-memory image
by default; the server answers every one with a completion event, which
wakes Qt's X event thread and then the GUI thread. Without them
(QT_XCB_NO_MITSHM) the changed pixels go over the socket instead: no answer,
no wake-up, a little more copying. corvana-timer turns them off by itself;
the Qt floor program, ticking once a second in a window of the same size,
is measured both ways to price the difference. Per repaint: the program's
CPU time (scheduler run time of all its threads) and the X server's, each
over the window divided by the seconds in it, one repaint a second."""

import os
import time

import drive
import procstat
import programs
import results
import xdesk

SETTLE_S = 3.0


def x_server_pid():
    """The Xvfb of the bench's desktop: the one whose environment carries the
    desktop's mark (it finds its display number itself, so its command line
    does not name it)."""
    mark = ("CORVANA_DESKTOP_RUN=" + os.environ["CORVANA_DESKTOP_RUN"]).encode()
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
            with open(f"/proc/{d}/environ", "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if argv and os.path.basename(argv[0]) == b"Xvfb" and mark in env:
            return int(d)
    raise RuntimeError("no Xvfb of the desktop " + os.environ["CORVANA_DESKTOP_RUN"])


def measure(pid, xpid, seconds):
    me, server = procstat.SwitchCounter(pid), procstat.SwitchCounter(xpid)
    me.start()
    server.start()
    time.sleep(seconds)
    a, b = me.stop(), server.stop()
    return {
        "wakeups_per_s": a["wakeups_per_s"],
        "voluntary_per_s": a["voluntary"] / a["seconds"],
        "per_thread": a["per_thread"],
        "program_ms_per_repaint": a["run_ms"] / a["seconds"],
        "server_ms_per_repaint": b["run_ms"] / b["seconds"],
    }


def corvana(desk, xpid, seconds):
    proc, win = drive.launch(desk)
    try:
        time.sleep(SETTLE_S)
        drive.start(desk, win, int(seconds) + 10)
        time.sleep(2.0)
        return measure(proc.pid, xpid, seconds)
    finally:
        xdesk.stop(proc)


def floor(desk, xpid, seconds, shared_memory):
    p = programs.PROGRAMS["qt-floor"]
    env = programs.env_plain()
    if shared_memory:
        env.pop("QT_XCB_NO_MITSHM", None)
    else:
        env["QT_XCB_NO_MITSHM"] = "1"
    proc, res = desk.launch(p["argv"] + ["--tick"], env, p["title"], want="mapped")
    try:
        if res["mapped_ms"] is None:
            raise RuntimeError("the Qt floor showed no window")
        time.sleep(SETTLE_S)
        return measure(proc.pid, xpid, seconds)
    finally:
        xdesk.stop(proc)


def main():
    ap = results.parser(window=30.0)
    a = ap.parse_args()
    desk = xdesk.Desk()
    xpid = x_server_pid()
    out = {
        "corvana-timer": corvana(desk, xpid, a.window),
        "qt-floor shared memory": floor(desk, xpid, a.window, True),
        "qt-floor socket": floor(desk, xpid, a.window, False),
    }
    for name, r in out.items():
        print(f"paint {name}: {r['wakeups_per_s']:.2f} wake-ups/s, "
              f"{r['program_ms_per_repaint']:.3f} ms program + "
              f"{r['server_ms_per_repaint']:.3f} ms X server per repaint", flush=True)
    results.save(a.out, out)


if __name__ == "__main__":
    main()
