# SPDX-License-Identifier: MIT
"""The sound measurement itself, on a known signal: if this fails, the tone
figures of the other scenarios mean nothing."""

import os
import time
import unittest

import numpy as np

from harness import scenario
from harness.desktop import RATE


def tone_file(path, seconds, frequency, fade=0.004):
    n = int(seconds * RATE)
    x = 0.5 * np.sin(2 * np.pi * frequency * np.arange(n) / RATE)
    f = int(fade * RATE)
    ramp = 0.5 * (1 - np.cos(np.pi * np.arange(f) / f))
    x[:f] *= ramp
    x[-f:] *= ramp[::-1]
    with open(path, "wb") as out:
        out.write((x * 32767).astype("<i2").tobytes())


class Recording(scenario.DesktopCase):
    def test_known_bursts_measure_true(self):
        # Each burst is a new stream, as each alarm tone may be: a sink that
        # rewinds on a new stream must not cut the start off the recording.
        path = os.path.join(self.desk.root, "known.raw")
        tone_file(path, scenario.TONE_S, scenario.FREQUENCY)
        with self.desk.record() as rec:
            for _ in range(6):
                t0 = time.monotonic()
                player = self.desk.spawn("pacat", ["pacat", "--playback", "--raw",
                                                   "--format=s16le", "--rate=%d" % RATE,
                                                   "--channels=1", path])
                # Played out before the next starts: on a busy machine a late
                # player would otherwise run into the next burst.
                player.wait(timeout=30)
                time.sleep(max(0.0, scenario.BEEP_S - (time.monotonic() - t0)))
            rec.stop(tail=0.8)
        # Their spacing is this loop's, on the wall clock: only the bursts themselves are known.
        found = self.assertToneBursts(rec, "known bursts", least=5)
        for b in found:
            self.assertAlmostEqual(scenario.TONE_S, b.length, delta=0.003,
                                   msg="known %.0f ms burst measured as %s"
                                   % (scenario.TONE_S * 1000, b))


if __name__ == "__main__":
    unittest.main()
