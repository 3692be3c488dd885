# SPDX-License-Identifier: MIT
"""Watches the emulated machine from the host while it runs, for hangs only:
it judges nothing (every check is on the machine's own clocks).

    watch.py CONSOLE MONITOR PID STALL

When the machine's console shows no new line of the test for STALL seconds,
it asks qemu's monitor what the machine is doing, says so, and ends qemu
(PID), so that a hung machine costs minutes, not the whole test timeout.
"""

import os
import signal
import socket
import sys
import time


def ask(path, command):
    """What qemu's human monitor answers to COMMAND ('' when it cannot)."""
    try:
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(path)
            s.settimeout(2)
            s.recv(4096)
            s.sendall(command.encode() + b"\n")
            time.sleep(0.5)
            answer = s.recv(65536).decode(errors="replace")
    except OSError:
        return ""
    lines = [l.strip() for l in answer.replace("\r", "\n").split("\n")]
    return " ".join(l for l in lines if l and not l.startswith("(qemu)") and command not in l)


def last_line(path):
    try:
        with open(path, "rb") as f:
            lines = [l for l in f.read().decode(errors="replace").splitlines() if "corvana-guest:" in l]
    except OSError:
        return ""
    return lines[-1].split("corvana-guest:", 1)[1].strip() if lines else ""


def main():
    console, monitor, pid, stall = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    seen, since = None, time.monotonic()
    while True:
        try:
            os.kill(pid, 0)
        except OSError:
            return 0
        line = last_line(console)
        if line != seen:
            seen, since = line, time.monotonic()
        elif time.monotonic() - since > stall:
            status = ask(monitor, "info status")
            print(f"suspend: the machine stopped at '{seen or 'boot'}' for {stall:.0f} s ({status or 'no answer from qemu'}); ending it")
            os.kill(pid, signal.SIGTERM)
            return 1
        time.sleep(2)


if __name__ == "__main__":
    sys.exit(main())
