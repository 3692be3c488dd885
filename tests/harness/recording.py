# SPDX-License-Identifier: MIT
"""Recording what the private desktop's null sink plays."""

import os
import signal
import subprocess
import time

from . import audio
from .xsession import RATE, HarnessError, wait_until


class Recording:
    """parec on the null sink's monitor, started well before the sound.

    The first WARMUP seconds it delivers are dropped: when streams are already
    playing as it connects, they can hold sound piled up from before it started
    (seen as two or three tones back to back), which no program played so."""

    WARMUP = 0.5

    def __init__(self, desk):
        self.desk = desk
        self.path = os.path.join(desk.root, "rec-%d.raw" % len(desk.procs))
        self.proc = None
        self.samples = None

    def start(self, timeout=10):
        self.out = open(self.path, "wb")
        self.proc = self.desk.spawn(
            "parec", ["parec", "-d", "rec.monitor", "--raw", "--format=s16le",
                      "--rate=%d" % RATE, "--channels=1", "--latency-msec=20"],
            stdout=self.out)
        # Returns once the warm-up is over: what follows is kept.
        if not wait_until(lambda: os.path.getsize(self.path) > self.WARMUP * RATE * 2, timeout):
            raise HarnessError("the sink's monitor delivered nothing within %d s" % timeout)
        return self

    def stop(self, tail=0.5):
        # parec drops its last buffer on SIGINT: let the sound end well before.
        time.sleep(tail)
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                pass
        self.desk.stop(self.proc)
        self.out.close()
        samples, _ = audio.load(self.path, RATE)
        self.samples = samples[int(self.WARMUP * RATE):]
        return self

    @property
    def seconds(self):
        return len(self.samples) / RATE

    def bursts(self):
        return audio.bursts(self.samples, RATE)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        if self.samples is None:
            self.stop(tail=0)
