# SPDX-License-Identifier: MIT
"""Finds tone bursts in a recording of the null sink's monitor.

The recording's sample clock is exact, its start is not: everything here is
measured relative to the samples, never to the wall clock.
"""

from dataclasses import dataclass

import numpy as np

# A block of 1 ms holds a whole period of the 1 kHz tone, so its peak stays
# high inside a burst and the envelope has no dips at zero crossings.
BLOCK_S = 0.001
# Silence from the keep-alive stream is exact zeros; anything above 1 % of
# full scale is sound.
FLOOR = 328
# Gaps shorter than this inside one burst are a glitch of the stream, not the
# end of the tone.
MERGE_GAP_S = 0.010


@dataclass
class Burst:
    onset: float  # seconds from the first sample
    offset: float
    peak: int
    frequency: float  # Hz, from zero crossings; 0 when too short to tell

    @property
    def length(self):
        return self.offset - self.onset

    def __str__(self):
        return "%.3f s..%.3f s (%.1f ms, %.1f Hz, peak %d)" % (
            self.onset,
            self.offset,
            self.length * 1000,
            self.frequency,
            self.peak,
        )


def load(path, rate):
    """Reads raw signed 16-bit little-endian mono samples."""
    with open(path, "rb") as f:
        data = f.read()
    data = data[: len(data) // 2 * 2]
    return np.frombuffer(data, dtype="<i2").astype(np.int32), rate


def frequency(samples, rate):
    """The tone's frequency from its zero crossings, interpolated between samples."""
    s = samples.astype(np.float64)
    sign = np.signbit(s)
    idx = np.nonzero(sign[1:] != sign[:-1])[0]
    if len(idx) < 3:
        return 0.0
    # Where the line between the two samples crosses zero.
    a, b = s[idx], s[idx + 1]
    t = idx + a / (a - b)
    return (len(t) - 1) / 2.0 / ((t[-1] - t[0]) / rate)


def bursts(samples, rate):
    """All bursts of sound louder than FLOOR, with onset/offset by envelope."""
    block = max(1, int(rate * BLOCK_S))
    n = len(samples) // block
    if n == 0:
        return []
    env = np.abs(samples[: n * block]).reshape(n, block).max(axis=1)
    peak = int(env.max())
    if peak < FLOOR:
        return []
    # A tenth of the loudest block: a burst lasts from the start of its fade-in
    # to the end of its fade-out, not just its loud middle.
    threshold = max(FLOOR, peak // 10)
    loud = env >= threshold
    edges = np.diff(np.concatenate(([0], loud.astype(np.int8), [0])))
    starts = list(np.nonzero(edges == 1)[0])
    ends = list(np.nonzero(edges == -1)[0])
    merged = []
    gap = int(MERGE_GAP_S / BLOCK_S)
    for s, e in zip(starts, ends):
        if merged and s - merged[-1][1] <= gap:
            merged[-1][1] = e
        else:
            merged.append([s, e])
    out = []
    for s, e in merged:
        a, b = s * block, e * block
        # Leave the fades out of the frequency estimate.
        trim = int(0.005 * rate)
        core = samples[a + trim : b - trim] if b - a > 4 * trim else samples[a:b]
        out.append(
            Burst(
                onset=a / rate,
                offset=b / rate,
                peak=int(np.abs(samples[a:b]).max()),
                frequency=frequency(core, rate),
            )
        )
    return out


def loudest(samples):
    return int(np.abs(samples).max()) if len(samples) else 0


def describe(found):
    if not found:
        return "no bursts"
    return "%d bursts: %s" % (len(found), "; ".join(str(b) for b in found))
