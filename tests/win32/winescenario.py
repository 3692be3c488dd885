# SPDX-License-Identifier: MIT
"""The desktop scenarios' test base (tests/harness/scenario.py) on a Wine
desktop: the same steps and assertions, with the Windows program."""

import numpy as np

import winedesk
from harness import audio, desktop, scenario


class WineCase(scenario.DesktopCase):
    def open_desktop(self, width, height, sound):
        desk = winedesk.WineDesktop(sound=sound, width=width, height=height, wm=self.wm)
        desk.__enter__()
        self.addCleanup(desk.close)
        return desk

    def assertFlashes(self, samples, what, began=None):
        """As the desktop tests check it, less the shots that caught a repaint.

        Wine copies a window's pixels to X whenever any thread of the program
        waits, so a screenshot now and then lands in the middle of a repaint
        that is whole a few milliseconds later. Such a shot is let through when
        the shots on either side of it are whole, and there are few of them."""
        whole = []
        caught = 0
        for i, (_, c) in enumerate(samples):
            if c == "mixed" and 0 < i < len(samples) - 1 and \
                    samples[i - 1][1] != "mixed" and samples[i + 1][1] != "mixed":
                caught += 1
                continue
            whole.append(samples[i])
        self.assertLessEqual(caught, max(1, len(samples) // 10),
                             "%s: expected at most one shot in ten caught in a repaint, saw %d "
                             "of %d" % (what, caught, len(samples)))
        super().assertFlashes(whole, what, began)

    def assertToneBursts(self, rec, what, least):
        """The tones at the sink, each the tone, through a stalled feed.

        Wine hands waveOut's samples to PulseAudio a few milliseconds at a time
        from threads of its own; on a busy machine such a thread can be late,
        and the sink then plays a short silence in the middle of a tone and the
        rest of it after. Nothing of the tone is lost, so a tone is taken as the
        sound within GAP_S of itself, and measured by its sound alone: its
        length and frequency over the loud milliseconds, not from its first to
        its last sample.

        Counting zero crossings across the seams of a stalled feed misses or
        adds a few, so the pitch is held to 5 %: still far from any other
        tone, and the generator's own pitch is exact in its tests."""
        return super().assertToneBursts(rec, what, least,
                                        [Tone(*t) for t in tones(rec.samples)], pitch=0.05)


# Silence inside one tone shorter than this is a late feed, not two tones.
GAP_S = 0.06


class Tone:
    """A tone as audio.Burst has it, measured by its sound alone."""

    def __init__(self, onset, ms, hz, gaps):
        self.onset, self.frequency, self.gaps = onset, hz, gaps
        self.length = ms / 1000.0
        self.offset = onset + self.length

    def __str__(self):
        return "%.3f s: %.1f ms of sound, %.1f Hz, %d gaps" % (
            self.onset, self.length * 1000, self.frequency, self.gaps)


def tones(samples, rate=desktop.RATE):
    """[(onset s, ms of sound, Hz over the sound, gaps)] for each tone in a recording."""
    block = rate // 1000
    n = len(samples) // block
    if n == 0:
        return []
    blocks = samples[: n * block].reshape(n, block)
    env = np.abs(blocks).max(axis=1)
    if env.max() < audio.FLOOR:
        return []
    loud = env >= max(audio.FLOOR, int(env.max()) // 10)
    out = []
    i = 0
    while i < n:
        if not loud[i]:
            i += 1
            continue
        start, end, gaps, quiet = i, i, 0, 0
        j = i
        while j < n and quiet <= GAP_S * 1000:
            if loud[j]:
                if quiet:
                    gaps += 1
                end, quiet = j, 0
            else:
                quiet += 1
            j += 1
        mask = loud[start:end + 1]
        sound = blocks[start:end + 1][mask].astype(np.float64).ravel()
        # Crossings within each loud millisecond and across the ones that follow on.
        signs = np.signbit(sound)
        crossings = int(np.count_nonzero(signs[1:] != signs[:-1]))
        ms = int(mask.sum())
        out.append((start / 1000.0, float(ms), crossings / 2.0 / (ms / 1000.0), gaps))
        i = end + 1
    return out
