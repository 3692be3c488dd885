# SPDX-License-Identifier: MIT
"""The Windows program's answers to its command line, the same table as the
Linux program's, and its window counting from a duration given there."""

import os
import subprocess
import unittest

import winedesk
import winescenario
from harness import commandlines, xsession


class CommandLine(winescenario.WineCase):
    sound = False

    def test_answers_to_command_lines(self):
        # Run from a terminal under Wine, the program's standard handles are
        # the terminal's pipes: what a prompt's redirection gives on Windows.
        commandlines.check(self, "windows", [winedesk.loader(), winedesk.exe("CORVANA_TIMER_EXE")],
                           self.desk.env, os.environ["CORVANA_VERSION"])
        self.assertEqual([], self.desk.x(["xdotool", "search", "--name", "Corvana Timer"],
                                         check=False).split(),
                         "expected no window after any of them")

    def test_an_answer_that_cannot_be_written_is_no_success(self):
        # As on Linux: exit 1, and the reason on the standard error (in Wine's words).
        # The console companion answers with the same code, and so the same.
        for program in ("CORVANA_TIMER_EXE", "CORVANA_CONSOLE_COM"):
            command = [winedesk.loader(), winedesk.exe(program)]
            for what, args, out in (("a full device", ["--help"], "/dev/full"),
                                    ("standard output closed", ["--version"], None),
                                    ("a pipe whose reader has gone", ["--help"], "pipe")):
                with self.subTest(what, program=os.path.basename(command[1])):
                    if out == "pipe":
                        proc = subprocess.Popen(command + args, env=self.desk.env,
                                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                                stderr=subprocess.PIPE)
                        # Gone before the program can write: Wine takes a while to start it.
                        proc.stdout.close()
                        err = proc.stderr.read()
                        status = proc.wait(60)
                    else:
                        with open(out or os.devnull, "wb") as sink:
                            done = subprocess.run(command + args, env=self.desk.env,
                                                  stdin=subprocess.DEVNULL,
                                                  stdout=sink if out else subprocess.DEVNULL,
                                                  stderr=subprocess.PIPE, timeout=60,
                                                  # closes the standard output where out is None
                                                  preexec_fn=None if out else lambda: os.close(1))
                        err, status = done.stderr, done.returncode
                    self.assertEqual(1, status, "exit status; stderr %r" % err)
                    self.assertTrue(
                        err.startswith(b"corvana-timer: cannot write to standard output: "),
                        "stderr: %r" % err)
                    self.assertEqual(1, err.count(b"\n"), "one line on stderr: %r" % err)

    def test_help_and_version_in_a_message_box(self):
        # Started by another Windows program without standard handles or a
        # console (start.exe, as from Explorer), it answers in a message box.
        for args, part in ((["--help"], "-h, --help or /?: show this help."),
                           (["/?"], "-h, --help or /?: show this help."),
                           (["-V"], "corvana-timer %s\n" % os.environ["CORVANA_VERSION"])):
            with self.subTest(args[0]):
                proc = self.desk.spawn("start", [winedesk.loader(), "start", "/wait", "/unix",
                                                 winedesk.exe("CORVANA_TIMER_EXE"), *args],
                                       stdin=subprocess.DEVNULL)
                ask = lambda: self.desk.probe.ask(b"box\n", "the message box")
                try:
                    box = xsession.wait_until(lambda: ask().get("found") and ask(), 30)
                    self.assertTrue(box, "expected a message box for %s" % args)
                    self.check_box(box, args, part)
                finally:
                    self.desk.probe.ask(b"boxok\n", "OK on the message box")
                    status = proc.wait(30)
                self.assertEqual(0, status, "exit status after OK")

    def check_box(self, box, args, part):
        text = box["text"].replace("\r\n", "\n")
        self.assertIn(part, text)
        if args != ["-V"]:
            self.assertTrue(text.startswith(commandlines.USAGE), text)
            # No line that holds on Linux alone.
            self.assertNotIn("display", text)
            self.assertIn("1 when\nthis text cannot be written", text)
        # Laid out for the box: no line wrapped again, the title whole.
        self.assertLessEqual(box["text_needs"], box["text_width"],
                             "the text's lines must fit the box unwrapped: %s" % box)
        self.assertLessEqual(box["title_needs"], box["width"],
                             "the box must be wide enough for its title: %s" % box)

    def test_window_opens_counting_from_the_duration(self):
        commandlines.check_counting(self)


if __name__ == "__main__":
    unittest.main()
