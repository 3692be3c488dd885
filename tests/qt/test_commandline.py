# SPDX-License-Identifier: MIT
"""The program's answers to its command line, where no display opens: a
display is only opened once the command line is taken."""

import os
import tempfile
import unittest

from harness import commandlines


class CommandLine(unittest.TestCase):
    def test_answers_to_command_lines(self):
        with tempfile.TemporaryDirectory() as home:
            env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": home}
            # A sanitized run's settings reach the program too.
            for var in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
                if var in os.environ:
                    env[var] = os.environ[var]
            commandlines.check(self, "linux", [os.environ["CORVANA_TIMER"]], env,
                               os.environ["CORVANA_VERSION"])


if __name__ == "__main__":
    unittest.main()
