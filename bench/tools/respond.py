# SPDX-License-Identifier: MIT
"""Responsiveness: how long the GUI thread keeps a question waiting.

About every 20 ms an AT-SPI question (the Name property of the application's root
accessible) goes to corvana-timer over the accessibility bus; Qt answers it
on the GUI thread, so a round trip that takes long means the GUI thread was
busy or blocked. Measured at rest first, as the floor of the method, then
during the alarm, when a tone starts every 500 ms."""

import os
import random
import statistics
import time

from gi.repository import Gio, GLib

import drive
import loopgap
import programs
import results
import xdesk

ROOT = "/org/a11y/atspi/accessible/root"


def a11y_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    r = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                          GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None)
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    return Gio.DBusConnection.new_for_address_sync(r.unpack()[0], flags, None, None)


def find_app(bus, pid, timeout=10.0):
    """The bus name under which the process with pid registered itself."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        r = bus.call_sync("org.a11y.atspi.Registry", ROOT, "org.a11y.atspi.Accessible",
                          "GetChildren", None, GLib.VariantType("(a(so))"),
                          Gio.DBusCallFlags.NONE, 2000, None)
        for name, _path in r.unpack()[0]:
            try:
                p = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                  GLib.Variant("(s)", (name,)), GLib.VariantType("(u)"),
                                  Gio.DBusCallFlags.NONE, 2000, None).unpack()[0]
            except GLib.Error:
                continue
            if p == pid:
                return name
        time.sleep(0.1)
    raise RuntimeError("corvana-timer did not register on the accessibility bus")


def probe(bus, name, seconds, every=0.02):
    """[(sent_ns, round_trip_ms)], one question every `every` seconds give
    or take a quarter, so that over many ticks the questions fall at every
    moment of the 500 ms alarm period rather than at the same few."""
    args = GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name"))
    rng = random.Random(1)
    out = []
    t_end = time.monotonic_ns() + int(seconds * 1e9)
    nxt = time.monotonic_ns()
    while nxt < t_end:
        t0 = time.monotonic_ns()
        bus.call_sync(name, ROOT, "org.freedesktop.DBus.Properties", "Get", args, None,
                      Gio.DBusCallFlags.NONE, 5000, None)
        out.append((t0, (time.monotonic_ns() - t0) / 1e6))
        nxt += int(every * rng.uniform(0.75, 1.25) * 1e9)
        pause = (nxt - time.monotonic_ns()) / 1e9
        if pause > 0:
            time.sleep(pause)
    return out


def summary(rtts):
    s = sorted(rtts)
    if not s:
        return None
    return {
        "queries": len(s),
        "median_ms": statistics.median(s),
        "p99_ms": s[min(len(s) - 1, int(round(0.99 * (len(s) - 1))))],
        "max_ms": s[-1],
        "over_5ms": sum(1 for x in s if x > 5.0),
    }


def by_phase(samples, t_end, tone_ms=200):
    """Splits the alarm's questions into those sent while a tone may be
    starting or playing (the first tone_ms after a tick) and the rest."""
    during, between = [], []
    for t, rtt in samples:
        phase = ((t - t_end) / 1e6) % 500.0
        (during if phase < tone_ms else between).append(rtt)
    return summary(during), summary(between)


def event_loop(desk, seconds, data):
    """The same alarm with the program under perf: its GUI thread's longest
    stretches away from the event loop, at rest and during the alarm."""
    proc, win = drive.launch(desk, wrap=lambda argv: loopgap.wrap(argv, data))
    try:
        pid = desk.pid_of(win)
        time.sleep(1.0)
        t_rest = time.monotonic_ns()
        time.sleep(seconds / 2)
        t_ret = drive.start(desk, win, 2)
        t_end = desk.wait_above(win, t_ret + int(12e9))
        if t_end is None:
            raise RuntimeError("the alarm never came")
        time.sleep(seconds)
        drive.acknowledge(desk, win)
        time.sleep(0.3)
    finally:
        xdesk.stop(proc, timeout=20)
    out = {}
    for key, t0, t1 in (("rest", t_rest, t_ret - int(0.2e9)),
                        ("alarm", t_end, t_end + int(seconds * 1e9))):
        g = loopgap.gaps(data, pid, t0, t1)
        wall = sorted(x[1] for x in g)
        own = sorted(x[1] - x[2] for x in g)
        worst = max(g, key=lambda x: x[1]) if g else None
        out[key] = {
            "stretches": len(g),
            "max_ms": wall[-1] if wall else 0.0,
            "p99_ms": wall[min(len(wall) - 1, int(round(0.99 * (len(wall) - 1))))] if wall else 0.0,
            "max_not_preempted_ms": own[-1] if own else 0.0,
            "worst_at_ms_after_end": None if worst is None else (worst[0] - t_end) / 1e6,
        }
        print(f"respond loop {key}: {len(g)} stretches, longest {out[key]['max_ms']:.2f} ms "
              f"({out[key]['max_not_preempted_ms']:.2f} ms not counting preemption)", flush=True)
    try:
        os.remove(data)
    except OSError:
        pass
    return out


def main():
    ap = results.parser()
    ap.add_argument("--seconds", type=float, default=10.0)
    a = ap.parse_args()
    prompt = drive.observe_promptly()
    desk = xdesk.Desk()
    bus = a11y_bus()
    proc, win = drive.launch(desk, programs.env_accessible())
    try:
        name = find_app(bus, proc.pid)
        time.sleep(1.0)
        out = {"observer_realtime": prompt}
        out["rest"] = summary([r for _, r in probe(bus, name, a.seconds)])
        t_ret = drive.start(desk, win, 2)
        t_end = desk.wait_above(win, t_ret + int(12e9))
        if t_end is None:
            raise RuntimeError("the alarm never came")
        samples = probe(bus, name, a.seconds)
        out["alarm"] = summary([r for _, r in samples])
        out["alarm_tone"], out["alarm_between"] = by_phase(samples, t_end)
        drive.acknowledge(desk, win)
        for k in ("rest", "alarm", "alarm_tone", "alarm_between"):
            v = out[k]
            print(f"respond {k}: max {v['max_ms']:.2f} ms, p99 {v['p99_ms']:.2f} ms, "
                  f"median {v['median_ms']:.2f} ms over {v['queries']} queries", flush=True)
    finally:
        xdesk.stop(proc)
    if loopgap.perf_works():
        out["loop"] = event_loop(desk, a.seconds, os.path.join(os.path.dirname(a.out),
                                                               "respond-perf.data"))
    results.save(a.out, out)


if __name__ == "__main__":
    os.environ.setdefault("GIO_USE_VFS", "local")
    main()
