# SPDX-License-Identifier: MIT
"""The program's answers to its command line, where no display opens: a
display is only opened once the command line is taken."""

import configparser
import os
import shlex
import subprocess
import tempfile
import unittest

from harness import commandlines


class CommandLine(unittest.TestCase):
    def setUp(self):
        home = self.enterContext(tempfile.TemporaryDirectory())
        self.env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": home}
        # A sanitized run's settings reach the program too.
        for var in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if var in os.environ:
                self.env[var] = os.environ[var]

    def test_answers_to_command_lines(self):
        commandlines.check(self, "linux", [os.environ["CORVANA_TIMER"]], self.env,
                           os.environ["CORVANA_VERSION"])

    def test_an_answer_that_cannot_be_written_is_no_success(self):
        for args in (["--help"], ["--version"]):
            with self.subTest(args[0]), open("/dev/full", "wb") as full:
                done = subprocess.run([os.environ["CORVANA_TIMER"], *args], env=self.env,
                                      stdin=subprocess.DEVNULL, stdout=full,
                                      stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((1, b"corvana-timer: cannot write to standard output: "
                                  b"No space left on device\n"), (done.returncode, done.stderr))

    def test_desktop_actions_give_durations_it_takes(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.environ["CORVANA_DESKTOP_FILE"], encoding="utf-8")
        actions = [a for a in entry["Desktop Entry"].get("Actions", "").split(";") if a]
        self.assertTrue(actions, "expected Desktop Actions in the desktop file")
        for action in actions:
            with self.subTest(action):
                program, *args = shlex.split(entry["Desktop Action " + action]["Exec"])
                self.assertEqual(("corvana-timer", 1), (program, len(args)), "Exec of %s" % action)
                # Taken, the duration goes on to the display, which is not there.
                seen = commandlines.run([os.environ["CORVANA_TIMER"], *args], self.env)
                self.assertEqual((1, "", commandlines.NO_DISPLAY), seen, "%s: %s" % (action, args))


if __name__ == "__main__":
    unittest.main()
