# SPDX-License-Identifier: MIT
"""Tone latency: from the alarm tick to the tone's first samples at the sink.

The null sink "rec" plays silence all the time (the keep-alive stream), so
its monitor is one unbroken stream of samples and a sample's index is a
clock: sample n went through the sink at t0 + n / RATE. t0 is found on this
process's monotonic clock from the recording itself: each block parec hands
over arrives no earlier than its last sample was made, so the smallest
(arrival time - samples so far / RATE) over thousands of blocks is t0, to
within one block of the sink (parec asks for 1 ms blocks). PulseAudio's null sink paces
itself by the same monotonic clock, so there is no drift to correct.

The first alarm tick comes 500 ms after the end of the run, which is when
_NET_WM_STATE_ABOVE appears; tick k is 500 ms after tick k-1. The latency of
tick k is the onset of tone k minus (end + 500 ms * (k + 1)). The end is
seen a little after it happens (the window manager's round trip), which
makes the latency look shorter by that much, well under a millisecond on an
idle machine.

Each run is a fresh program. Beside it, under the same load, the floor: a
tone written to a playback stream that is already open (pacat), from the
write to its onset at the sink."""

import array
import contextlib
import statistics
import subprocess
import threading
import time

import numpy as np

import drive
import results
import xdesk
# The desktop tests' burst finder, so that a tone is told apart the same way in both.
from harness import audio

RATE = 48000


class Recorder:
    def __init__(self):
        self.samples = array.array("h")
        self.t0_ns = None
        self._proc = subprocess.Popen(
            ["parec", "-d", "rec.monitor", "--raw", "--format=s16le", f"--rate={RATE}",
             "--channels=1", "--latency-msec=1", "--process-time-msec=1"],
            stdout=subprocess.PIPE, bufsize=0)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._carry = b""
        self._thread.start()

    def _read(self):
        fd = self._proc.stdout
        while True:
            chunk = fd.read(4096)
            t = time.monotonic_ns()
            if not chunk:
                return
            data = self._carry + chunk
            whole = len(data) // 2 * 2
            self._carry = data[whole:]
            self.samples.frombytes(data[:whole])
            start = t - int(len(self.samples) * 1e9 / RATE)
            if self.t0_ns is None or start < self.t0_ns:
                self.t0_ns = start

    def wait_flowing(self, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if len(self.samples) > RATE // 2:
                return True
            time.sleep(0.05)
        return False

    def stop(self):
        self._proc.terminate()
        self._proc.wait()
        self._thread.join(2)

    def time_of(self, index):
        return self.t0_ns + int(index * 1e9 / RATE)

    def index_of(self, t_ns):
        return max(0, int((t_ns - self.t0_ns) * RATE / 1e9))

    def bursts(self, from_index):
        """The tones from from_index on, as (index of the onset, audio.Burst). An onset is
        the first millisecond louder than a tenth of the loudest: about 1 ms into the tone's
        fade-in."""
        # A copy: the reader thread may still be growing the array.
        samples = np.array(self.samples[from_index:], dtype=np.int32)
        return [(from_index + round(b.onset * RATE), b) for b in audio.bursts(samples, RATE)]


def burst():
    """50 ms of a loud square wave, as raw s16le mono samples."""
    return array.array("h", (int(12000 * ((i // 24) % 2 * 2 - 1)) for i in range(RATE // 20)))


class OpenStream:
    """A playback stream (pacat) held open for the whole step; a tone written
    to it sounds after the server's own latency and nothing else. (A stream
    opened and closed for each tone is no floor: at its close the server may
    play its last buffer again.)"""

    def __init__(self):
        self._proc = subprocess.Popen(
            ["pacat", "--playback", "--raw", "--format=s16le", f"--rate={RATE}",
             "--channels=1", "--latency-msec=20"], stdin=subprocess.PIPE)
        time.sleep(0.5)

    def tone_ms(self, rec):
        """From the write of a tone to its onset at the sink, in ms."""
        t = time.monotonic_ns()
        self._proc.stdin.write(burst().tobytes())
        self._proc.stdin.flush()
        time.sleep(0.3)
        # From a little before the write: the recording's clock may read a
        # few ms ahead (see the report), and nothing else sounds then.
        found = rec.bursts(rec.index_of(t - int(100e6)))
        return (rec.time_of(found[0][0]) - t) / 1e6 if found else None

    def close(self):
        self._proc.stdin.close()
        self._proc.wait()


def one_run(desk, rec, ticks):
    """The latency of each tick of one fresh program's alarm, in ms, and the
    gaps between its onsets and the length of its first tone."""
    proc, win = drive.launch(desk)
    try:
        time.sleep(1.0)
        t_ret = drive.start(desk, win, 2)
        t_end = desk.wait_above(win, t_ret + int(12e9))
        if t_end is None:
            raise RuntimeError("the alarm never came")
        time.sleep(0.5 * ticks + 0.5)
        drive.acknowledge(desk, win)
        time.sleep(0.3)
    finally:
        xdesk.stop(proc)
    found = rec.bursts(rec.index_of(t_end))[:ticks]
    onsets = [i for i, _ in found]
    lat = [(rec.time_of(i) - (t_end + int((k + 1) * 500e6))) / 1e6 for k, i in enumerate(onsets)]
    gaps = [(b - c) * 1000 / RATE for c, b in zip(onsets, onsets[1:])]
    return lat, gaps, (found[0][1].length * 1000 if found else None)


def summary(values):
    good = [v for v in values if v is not None]
    return {"median_ms": statistics.median(good) if good else None,
            "min_ms": min(good) if good else None, "max_ms": max(good) if good else None}


def series(desk, rec, stream, runs, ticks, loaded):
    label = "loaded" if loaded else "idle"
    out = {"loaded": loaded, "runs": []}
    for _ in range(runs):
        with drive.Hogs() if loaded else contextlib.nullcontext():
            floor = stream.tone_ms(rec)
            lat, gaps, length = one_run(desk, rec, ticks)
        out["runs"].append({"floor_ms": floor, "latency_ms": [round(x, 2) for x in lat],
                            "tick_gaps_ms": [round(g, 1) for g in gaps],
                            "tone_length_ms": None if length is None else round(length, 1)})
        first = f"{lat[0]:+.1f} ms" if lat else "no tone"
        print(f"tone {label}: first {first}, worst {max(lat, default=float('nan')):+.1f} ms "
              f"over {len(lat)} ticks; open stream {floor} ms", flush=True)
    firsts = [r["latency_ms"][0] if r["latency_ms"] else None for r in out["runs"]]
    every = [x for r in out["runs"] for x in r["latency_ms"]]
    out["first"] = summary(firsts)
    out["every"] = summary(every)
    out["floor"] = summary([r["floor_ms"] for r in out["runs"]])
    out["ticks_missing"] = sum(ticks - len(r["latency_ms"]) for r in out["runs"])
    return out


def main():
    ap = results.parser()
    ap.add_argument("--ticks", type=int, default=8)
    ap.add_argument("--runs", type=int, default=10, help="fresh programs, idle and loaded each")
    a = ap.parse_args()
    if a.runs < 10:
        ap.error("--runs: at least 10, or a median and a spread say little")
    drive.observe_promptly()
    desk = xdesk.Desk()
    rec = Recorder()
    stream = OpenStream()
    out = {"ticks": a.ticks, "hogs": drive.Hogs.count(), "series": []}
    try:
        if not rec.wait_flowing():
            raise RuntimeError("parec recorded nothing")
        time.sleep(1.0)
        for loaded in (False, True):
            out["series"].append(series(desk, rec, stream, a.runs, a.ticks, loaded))
    finally:
        stream.close()
        rec.stop()
        results.save(a.out, out)


if __name__ == "__main__":
    main()
