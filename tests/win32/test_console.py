# SPDX-License-Identifier: MIT
"""corvana-timer.com, the console companion, typed as "corvana-timer" at
Wine's cmd: the prompt finds it before the window program, waits for it, and
has its answer and its exit status; a duration it passes on to the window."""

import os
import shutil
import subprocess
import tempfile
import unittest

import winedesk
import winescenario
from harness import commandlines, xsession


class Console(winescenario.WineCase):
    sound = False

    def cmd(self, line, folder=None):
        """(status, stdout, stderr) of `cmd /c line` in the programs' folder."""
        folder = folder or os.path.dirname(winedesk.exe("CORVANA_TIMER_EXE"))
        # Files, not pipes: a window program started from the line holds
        # on to what Wine hands it, and a pipe would not end before it does.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            done = subprocess.run([winedesk.loader(), "cmd", "/c", line], env=self.desk.env,
                                  cwd=folder, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                  timeout=60)
            text = []
            for f in (out, err):
                f.seek(0)
                text.append(f.read().decode("utf-8", "backslashreplace").replace("\r\n", "\n"))
        return done.returncode, text[0], text[1]

    def test_the_prompt_takes_the_companion_for_the_name(self):
        # The companion alone in a folder: typed without an extension, the
        # name is its, and without the window program beside it, it says so.
        folder = self.enterContext(tempfile.TemporaryDirectory())
        com = os.path.join(os.path.dirname(winedesk.exe("CORVANA_TIMER_EXE")), "corvana-timer.com")
        shutil.copy(com, folder)
        status, out, err = self.cmd("corvana-timer 5m", folder)
        self.assertEqual((1, ""), (status, out), "stderr: %r" % err)
        self.assertTrue(err.startswith("corvana-timer: cannot start corvana-timer.exe"), err)

    def test_answers_in_the_console_with_the_exit_status(self):
        version = "corvana-timer %s\n" % os.environ["CORVANA_VERSION"]
        for line, status, out, err in (
                ("corvana-timer --version", 0, version, ""),
                ("corvana-timer /?", 0, None, ""),
                ("corvana-timer 0", 2, "",
                 commandlines.INVALID % ("'0'", "the time value should be greater than 0")),
                ("corvana-timer --ver", 2, "", commandlines.MEANT % ("--ver", "--version"))):
            with self.subTest(line):
                seen = self.cmd(line)
                if out is None:
                    self.assertEqual((status, err), (seen[0], seen[2]), line)
                    self.assertTrue(seen[1].startswith(commandlines.USAGE), seen[1])
                    self.assertIn("/?", seen[1])
                else:
                    self.assertEqual((status, out, err), seen, line)

    def test_a_duration_opens_the_window_and_the_prompt_returns(self):
        folder = os.path.dirname(winedesk.exe("CORVANA_TIMER_EXE"))
        self.assertTrue(os.path.isfile(os.path.join(folder, "corvana-timer.com")),
                        "expected corvana-timer.com beside corvana-timer.exe")
        seen = self.cmd("corvana-timer 1h30m")
        self.assertEqual((0, "", ""), seen, "the companion, having started the window")
        # The window program it started; the prompt did not wait for it.
        view = lambda: winedesk.WinView(self.desk.probe.call())
        v = xsession.wait_until(lambda: (lambda v: v if v.caption == "STP" else None)(view()),
                                20)
        self.assertTrue(v, "expected the window counting")
        self.assertIn(v.time, ("01:30:00", "01:29:59", "01:29:58"), v.summary())


if __name__ == "__main__":
    unittest.main()
