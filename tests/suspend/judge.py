# SPDX-License-Identifier: MIT
"""Judges the log the emulated machine wrote across its sleeps.

Every event in the log carries CLOCK_BOOTTIME (which counts the sleep) and
CLOCK_MONOTONIC (which stops during it), both read inside the machine, so
nothing here depends on how fast the host ran the machine.

    judge.py OUT [ARTIFACTS]

Prints what it measured, and FAIL lines for what is wrong; exits 1 then.
Pictures of the display that match no known time go to ARTIFACTS as PPM.
"""

import math
import os
import sys

# How long after the resume the alarm may come, and how far from its set
# time (by the clock that counts the sleep) the longer run may ring.
ALARM_AFTER_RESUME = 1.0
ALARM_OFF_TIME = 1.0
# The display may still show the time from before the sleep this long after
# the resume; from then on it must show the right one.
DISPLAY_AFTER_RESUME = 1.0
# A sleep shorter than this on CLOCK_MONOTONIC's terms cannot tell the two
# clocks apart.
LEAST_SLEEP = 5.0
# How long the program may take to show a tick, and to take the Enter key
# after xdotool has sent it.
TICK_LAG = 0.3
KEY_LAG = 0.3


class Log:
    def __init__(self, out):
        self.out = out
        self.events = []
        with open(os.path.join(out, "events")) as f:
            for line in f:
                boot, mono, *words = line.split()
                self.events.append((float(boot), float(mono), words))
        self.settings = {}
        with open(os.path.join(out, "settings")) as f:
            for line in f:
                name, _, value = line.strip().partition("=")
                if name:
                    self.settings[name] = int(value)

    def errors(self):
        return [" ".join(w[1:]) for _, _, w in self.events if w and w[0] == "error"]

    def find(self, run, what):
        """(boot, mono) of the first event WHAT of RUN, or None."""
        for boot, mono, words in self.events:
            if words[:2] == [run, what]:
                return boot, mono
        return None

    def shots(self, run):
        """[(n, before, after, file)] in the order taken, on the boot clock."""
        path = os.path.join(self.out, f"{run}.shots")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [(int(n), float(b), float(a), int(k)) for n, b, a, k in (l.split() for l in f)]


def alarm_start(out, run):
    """Boot time at which the window first went on top, as xprop reported it."""
    path = os.path.join(out, f"{run}.state")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        for line in f:
            boot, _, rest = line.split(" ", 2)
            if "_NET_WM_STATE_ABOVE" in rest:
                return float(boot)
    return None


def picture(out, run, file):
    """The pixels of one of the shooter's pictures, with its width, height,
    bytes per line and bits per pixel."""
    with open(os.path.join(out, f"{run}.pic.{file}"), "rb") as f:
        head = f.readline().split()
        width, height, per_line, bits = (int(x) for x in head)
        return f.read(), width, height, bits, per_line


def save_ppm(path, pic):
    pixels, width, height, bits, per_line = pic
    if bits != 32:
        return False
    rows = []
    for y in range(height):
        row = pixels[y * per_line : y * per_line + width * 4]
        # 32-bit TrueColor in the machine's order: B, G, R, pad.
        rows.append(bytes(c for i in range(0, len(row), 4) for c in (row[i + 2], row[i + 1], row[i])))
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + b"".join(rows))
    return True


def shown_between(seconds, entered, shot_before, shot_after):
    """The times the display may show in a picture taken between SHOT_BEFORE
    and SHOT_AFTER of a run of SECONDS started by an Enter sent between
    ENTERED's two stamps, counted by the boot clock: (lowest, highest)."""
    enter_before, enter_after = entered
    most_ticks = math.floor(shot_after - enter_before)
    least_ticks = math.floor(shot_before - enter_after - KEY_LAG - TICK_LAG)
    clamp = lambda k: max(0, min(seconds - 1, k))
    return seconds - clamp(most_ticks), seconds - clamp(least_ticks)


class Judge:
    def __init__(self, out, artifacts):
        self.out = out
        self.artifacts = artifacts
        self.log = Log(out)
        self.failures = []

    def fail(self, text):
        self.failures.append(text)
        print(f"FAIL: {text}")

    def need(self, run, what):
        stamp = self.log.find(run, what)
        if stamp is None:
            self.fail(f"{run}: the machine logged no '{what}'")
        return stamp

    def slept(self, run):
        """Checks that the machine really slept, with CLOCK_MONOTONIC
        stopped; returns the (suspend, resumed) stamps."""
        suspend, resumed = self.need(run, "suspend"), self.need(run, "resumed")
        if not (suspend and resumed):
            return None
        boot = resumed[0] - suspend[0]
        mono = resumed[1] - suspend[1]
        print(f"{run}: slept {boot:.2f} s by CLOCK_BOOTTIME, {mono:.2f} s by CLOCK_MONOTONIC")
        if boot - mono < LEAST_SLEEP:
            self.fail(
                f"{run}: CLOCK_MONOTONIC stopped for only {boot - mono:.2f} s of the sleep "
                f"(at least {LEAST_SLEEP:.0f} s are needed to tell a count on it apart)"
            )
            return None
        return suspend, resumed

    def short_run(self):
        seconds = self.log.settings["SHORT_SECONDS"]
        entered = self.need("short", "enter-before")
        sleep = self.slept("short")
        if not (entered and sleep):
            return
        (suspend, _), (resumed, _) = sleep
        due = entered[0] + seconds
        if not suspend < due < resumed:
            self.fail(f"short: the run's {seconds} s did not end during the sleep; the check proves nothing")
            return
        alarm = alarm_start(self.out, "short")
        if alarm is None:
            self.fail(f"short: no alarm within {seconds + 30} s after the resume")
            return
        late = alarm - resumed
        print(f"short: due {resumed - due:.2f} s before the resume; alarm {late:+.3f} s after the resume")
        if alarm < suspend:
            self.fail(f"short: the alarm came before the sleep, {suspend - alarm:.2f} s before")
        elif late > ALARM_AFTER_RESUME:
            self.fail(
                f"short: the alarm came {late:.2f} s after the resume "
                f"(its time had passed during the sleep; at most {ALARM_AFTER_RESUME:.0f} s)"
            )

    def long_run(self):
        seconds = self.log.settings["LONG_SECONDS"]
        before, after = self.need("long", "enter-before"), self.need("long", "enter-after")
        sleep = self.slept("long")
        if not (before and after and sleep):
            return None
        resumed = sleep[1][0]
        due = before[0] + seconds
        if due < resumed + 3:
            self.fail(f"long: the run's {seconds} s ended before or just after the resume; the check proves nothing")
            return None
        alarm = alarm_start(self.out, "long")
        if alarm is None:
            self.fail("long: no alarm within 30 s after its time")
        else:
            # The run starts while the program takes the Enter key, somewhere
            # between the two stamps around it: judged from the middle.
            half = (after[0] - before[0]) / 2
            off = alarm - (before[0] + half + seconds)
            print(f"long: alarm {off:+.3f} s (±{half:.3f} s, the Enter key's time) from its time by CLOCK_BOOTTIME")
            if abs(off) > ALARM_OFF_TIME:
                self.fail(
                    f"long: the alarm came {off:+.2f} s from its time by the clock that counts the sleep "
                    f"(at most {ALARM_OFF_TIME:.0f} s)"
                )
        return (before[0], after[0]), resumed

    def reference(self):
        """What each picture of the display shows, from the run without a
        sleep: {pixels: (fewest, most seconds)}, the two equal where the
        pictures name it exactly."""
        seconds = self.log.settings["LONG_SECONDS"]
        entered = (self.need("reference", "enter-before"), self.need("reference", "enter-after"))
        if not all(entered):
            return None
        entered = (entered[0][0], entered[1][0])
        alarm = alarm_start(self.out, "reference") or math.inf
        # Each picture's time bounds the time it shows; a picture shown in
        # several is bounded by all of them, and the run shows its times in
        # falling order, each picture after another showing less. Where these
        # leave one value, that names the picture.
        bounds, order = {}, []
        shots = self.log.shots("reference")
        if not shots:
            self.fail("reference: no pictures of the display")
            return None
        pixels_of = {}
        for n, shot_before, shot_after, file in shots:
            if shot_after >= alarm - TICK_LAG:
                break
            if file not in pixels_of:
                pixels_of[file] = picture(self.out, "reference", file)[0]
            pixels = pixels_of[file]
            low, high = shown_between(seconds, entered, shot_before, shot_after)
            if pixels not in bounds:
                order.append(pixels)
                bounds[pixels] = [low, high]
            elif order[-1] != pixels:
                self.fail(f"reference: picture {n} shows a time the run had shown before")
                return None
            else:
                bounds[pixels] = [max(bounds[pixels][0], low), min(bounds[pixels][1], high)]
        for earlier, later in zip(order, order[1:]):
            bounds[later][1] = min(bounds[later][1], bounds[earlier][1] - 1)
        for earlier, later in reversed(list(zip(order, order[1:]))):
            bounds[earlier][0] = max(bounds[earlier][0], bounds[later][0] + 1)
        for pixels in order:
            low, high = bounds[pixels]
            if low > high:
                self.fail("reference: the pictures' times and order contradict each other")
                return None
        named = [bounds[p][0] for p in order if bounds[p][0] == bounds[p][1]]
        if not named:
            spacing = max((b - a for (_, _, a, _), (_, b, _, _) in zip(shots, shots[1:])), default=0)
            self.fail(f"reference: no picture of the display could be named "
                      f"(the pictures came up to {spacing:.2f} s apart: the machine ran too slowly)")
            return None
        print(f"reference: {len(order)} times pictured, {len(named)} named exactly, "
              f"{min(named)} to {max(named)} s")
        return {p: tuple(bounds[p]) for p in order}

    def display(self, long, known):
        (entered, resumed) = long
        seconds = self.log.settings["LONG_SECONDS"]
        checked, first_right, wrong = 0, None, []
        pixels_of = {}
        for n, shot_before, shot_after, file in self.log.shots("long"):
            if file not in pixels_of:
                pixels_of[file] = picture(self.out, "long", file)[0]
            shown = known.get(pixels_of[file])
            low, high = shown_between(seconds, entered, shot_before, shot_after)
            right = shown is not None and low <= shown[0] and shown[1] <= high
            if right and first_right is None:
                first_right = shot_after - resumed
            if shot_before < resumed + DISPLAY_AFTER_RESUME:
                continue
            checked += 1
            if not right:
                wrong.append((n, shot_before, file, shown, low, high))
        if checked == 0:
            self.fail("long: no picture of the display was taken after the resume")
            return
        if first_right is not None:
            print(f"long: the display showed the right time {first_right:.3f} s after the resume "
                  f"({checked} pictures checked from {DISPLAY_AFTER_RESUME:.0f} s on)")
        if wrong:
            n, shot_before, file, shown, low, high = wrong[0]
            if shown is None:
                what = "no time the reference run showed"
            else:
                what = f"{shown[0]} s" if shown[0] == shown[1] else f"{shown[0]}–{shown[1]} s"
            kept = ""
            if self.artifacts:
                os.makedirs(self.artifacts, exist_ok=True)
                ppm = os.path.join(self.artifacts, f"long-{n}.ppm")
                if save_ppm(ppm, picture(self.out, "long", file)):
                    kept = f" (picture: {ppm})"
            left = f"{low} s" if low == high else f"{low}–{high} s"
            self.fail(
                f"long: {shot_before - resumed:.2f} s after the resume the display shows {what}, "
                f"where the time left by the clock that counts the sleep is {left}{kept}; "
                f"{len(wrong)} of {checked} pictures from {DISPLAY_AFTER_RESUME:.0f} s on are wrong"
            )

    def judge(self):
        for error in self.log.errors():
            self.fail(f"in the machine: {error}")
        self.short_run()
        long = self.long_run()
        known = self.reference()
        if long and known:
            self.display(long, known)
        if self.failures:
            print(f"{len(self.failures)} check(s) failed")
            return 1
        print("PASS: the count is exact across the sleep")
        return 0


if __name__ == "__main__":
    sys.exit(Judge(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None).judge())
