# SPDX-License-Identifier: MIT
"""A session bus that takes the program's connection and never answers (a bus
daemon stopped or stuck): the window comes within a few seconds all the same,
one line on stderr says why the screen-reader bridge is off, the alarm goes on
and a signal or a close ends the program at any time."""

import os
import signal
import time
import unittest

from harness import scenario
from harness.desktop import PYTHON, TITLE, HarnessError, wait_until

# Listens where a bus would, takes every connection, and reads nothing.
MUTE_BUS = r"""
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
# "@name": an abstract socket.
s.bind(sys.argv[1].replace("@", "\0", 1) if sys.argv[1].startswith("@") else sys.argv[1])
s.listen(64)
print("ready", flush=True)
held = []
while True:
    held.append(s.accept()[0])
"""
# The program waits 2 s for the bus; a user would not wait much longer for the window.
WINDOW_S = 8.0
BRIDGE_OFF = "screen-reader bridge"
# Where the mute bus listens, as a bus address gives it, and what else the
# program's environment holds: (what, socket, address, environment).
GNOME_THEME = {"QT_QPA_PLATFORMTHEME": "gtk3", "XDG_CURRENT_DESKTOP": "GNOME"}
WHERE = [
    ("a socket file", "mute-bus-{n}", "unix:path={root}/mute-bus-{n}", {}),
    ("a socket file with a space, escaped", "mute bus {n}", "unix:path={root}/mute%20bus%20{n}",
     {}),
    ("an abstract socket, beside a guid", "@corvana-mute-{pid}-{n}",
     "unix:abstract=corvana-mute-{pid}-{n},guid=0123456789abcdef0123456789abcdef", {}),
    # GTK, which the theme starts, has an accessibility bridge of its own.
    ("a socket file, under GNOME's platform theme", "mute-bus-{n}",
     "unix:path={root}/mute-bus-{n}", GNOME_THEME),
]


class MuteSessionBus(scenario.DesktopCase):
    sound = True

    def launch_on_a_mute_bus(self, args=(), where=WHERE[0]):
        # One bus a start: each keeps the connections it took.
        n = len(self.desk.procs)
        names = {"n": n, "root": self.desk.root, "pid": os.getpid()}
        _, sock, address, env = where
        sock = sock.format(**names)
        if not sock.startswith("@"):
            sock = os.path.join(self.desk.root, sock)
        log = os.path.join(self.desk.root, "logs", "mute-bus-%d.out" % n)
        self.desk.spawn("mute-bus", [PYTHON, "-c", MUTE_BUS, sock], stdout=open(log, "wb"))

        def ready():
            with open(log) as f:
                return "ready" in f.read()

        if not wait_until(ready, 10):
            raise HarnessError("the mute bus did not start listening")
        self.started = time.monotonic()
        return self.launch(extra_env=dict(env, DBUS_SESSION_BUS_ADDRESS=address.format(**names)),
                           args=args, ready=False)

    def wait_window(self, app):
        """The window, found through X alone: the bridge that reads its widgets is off."""
        app.window = app.find_window(TITLE, WINDOW_S)
        waited = time.monotonic() - self.started
        self.assertIsNotNone(app.window, "expected the window within %.0f s with the session "
                             "bus mute; alive=%s, stderr: %s"
                             % (WINDOW_S, app.alive(), app.stderr_lines()[-3:]))
        scenario.note("the window came %.2f s after the start" % waited)
        self.assertTrue(wait_until(lambda: app.geometry()[2:] == (280, 40), 5),
                        "expected the window at its size")
        app.plain = app.shot().dominant()

    def assertSaysWhy(self, app):
        lines = app.stderr_lines()
        said = [line for line in lines if BRIDGE_OFF in line]
        self.assertEqual(1, len(said), "expected one line naming the screen-reader bridge, "
                         "saw %s" % lines)
        self.assertIn("session bus", said[0])

    def assertEndsBy(self, app, sig, what):
        app.proc.send_signal(sig)
        code = app.wait_exit(5)
        self.assertEqual(-sig, code, "%s: expected the program ended by signal %d within 5 s, "
                         "saw %s" % (what, sig, "it still running" if code is None else code))

    def test_window_alarm_and_close(self):
        for where in WHERE:
            with self.subTest(where[0]):
                self.check_window_alarm_and_close(where)

    def check_window_alarm_and_close(self, where):
        app = self.launch_on_a_mute_bus(args=("2",), where=where)
        self.wait_window(app)
        self.assertSaysWhy(app)
        # The countdown given runs out: red, tones, and no line a tick.
        with self.desk.record() as rec:
            app.wait_colour("red", "the alarm's red", timeout=6)
            self.assertTrue(app.alive(), "expected the program alive in the alarm")
            time.sleep(1.5)
            rec.stop(tail=0)
        self.assertTones(rec, "the alarm with the bus mute", least=2)
        self.assertQuiet(app, 1, "the alarm with the bus mute", most=0)
        app.close()
        self.assertEqual(0, app.wait_exit(8), "expected a close during the alarm to end the "
                         "program within 8 s, exit 0, with the session bus mute")

    def test_a_signal_ends_it_at_any_time(self):
        for moment in ("while it waits for the bus", "once the window shows",
                       "during the alarm"):
            with self.subTest(moment):
                app = self.launch_on_a_mute_bus(args=("1",))
                if moment == "while it waits for the bus":
                    time.sleep(0.5)
                else:
                    self.wait_window(app)
                if moment == "during the alarm":
                    app.wait_colour("red", "the alarm's red", timeout=6)
                self.assertEndsBy(app, signal.SIGTERM, moment)


if __name__ == "__main__":
    unittest.main()
