# SPDX-License-Identifier: MIT
"""corvana-timer.com, the console companion, typed as "corvana-timer" at
Wine's cmd, as a user types at a prompt and as `cmd /c` runs it: the prompt
finds it before the window program, waits for it, and has its answer and its
exit status; a duration it passes on to the window program beside it, with
the same arguments, and returns at once."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import winedesk
import wineprompt
import winescenario
from harness import commandlines, xsession

# Arguments CommandLineToArgvW has rules for: spaces and tabs, quotes,
# backslashes before a quote or at the end, none at all, and more than the
# console's code page holds.
ODD_ARGUMENTS = [
    ("a space", ["a b"]),
    ("empty", [""]),
    ("only spaces", ["  "]),
    ("a tab", ["t\tab"]),
    ("a quote inside", ['a"b']),
    ("a lone quote", ['"']),
    ("a backslash before a quote", ['a\\"b', '\\"']),
    ("backslashes at the end", ["tr\\", "tr ail\\", "x\\\\"]),
    ("a share's path", ["\\\\server\\share\\"]),
    ("beyond the code page", ["\u00e41", "\u20ac", "\U0001f600"]),
    ("all of them in one line", ["a b", "", 'a"b', "tr ail\\", "\u00e4 \u20ac"]),
]

# Command lines the companion takes and passes on: the arguments the window program gets.
PASSED_ON = [
    ("a duration", ["1:30"]),
    ("digits", ["130"]),
    ("after --", ["--", "1:30"]),
    ("a number and its unit word", ["10", "minutes"]),
    ("units added up", ["1h", "30m"]),
]


def typed(args):
    """The arguments as typed at cmd, or None where cmd would read them otherwise."""
    if any(not a.isprintable() or not a.isascii() or set(a) & set('"%^&|<>') for a in args):
        return None
    return " ".join('"%s"' % a if a == "" or " " in a else a for a in args)


class Console(winescenario.WineCase):
    sound = False

    def folder(self, name, window_program=None):
        """A folder holding the companion, and `window_program` as corvana-timer.exe."""
        path = os.path.join(self.desk.root, name)
        os.makedirs(path)
        shutil.copy(winedesk.exe("CORVANA_CONSOLE_COM"), path)
        if window_program:
            shutil.copy(window_program, os.path.join(path, "corvana-timer.exe"))
        return path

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

    def prompt(self, folder):
        prompt = wineprompt.Prompt(self.desk, folder)
        self.addCleanup(prompt.close)
        return prompt

    def assertNothingAfter(self, prompt):
        """Nothing more shows once the prompt is back: an answer given late, after
        the prompt, would come before the next command's."""
        self.assertEqual("corvana-end\n", prompt.type("echo corvana-end"),
                         "the next command's answer alone")

    def at_prompt(self, prompt, line):
        """(%ERRORLEVEL%, what showed) after `line` typed at `prompt`."""
        answer = prompt.type(line)
        status = prompt.type("echo %ERRORLEVEL%")
        self.assertRegex(status, r"^-?\d+\n$", "%%ERRORLEVEL%% after %r" % line)
        return int(status), answer

    def arguments_passed(self, folder):
        """What the stand-in for the window program in `folder` was given, once it has written it."""
        path = os.path.join(folder, "arguments.json")
        end = time.monotonic() + 30
        while not os.path.exists(path):
            self.assertLess(time.monotonic(), end, "no arguments.json from corvana-argecho.exe")
            time.sleep(0.05)
        with open(path, encoding="utf-8") as f:
            seen = json.load(f)
        os.unlink(path)
        return seen

    def test_answers_at_the_prompt(self):
        # Interactive cmd does not wait for a windowed program: without the
        # companion the answer came after the next prompt, and %ERRORLEVEL%
        # read 0 after a refused argument.
        folder = self.folder("Corvana Timer", winedesk.exe("CORVANA_TIMER_EXE"))
        prompt = self.prompt(folder)

        def console(args):
            line = typed(args)
            return None if line is None else self.at_prompt(prompt, "corvana-timer " + line)

        commandlines.check(self, "windows", [], self.desk.env, os.environ["CORVANA_VERSION"],
                           console=console)
        self.assertNothingAfter(prompt)

    def test_answers_as_the_window_program_does(self):
        # Run with pipes for its standard handles, the companion gives every
        # answer of the table, as the window program does: the same code.
        folder = self.folder("Corvana Timer", winedesk.exe("CORVANA_TIMER_EXE"))
        commandlines.check(self, "windows",
                           [winedesk.loader(), os.path.join(folder, "corvana-timer.com")],
                           self.desk.env, os.environ["CORVANA_VERSION"])
        self.assertEqual([], self.desk.x(["xdotool", "search", "--name", "Corvana Timer"],
                                         check=False).split(),
                         "expected no window after any of them")

    def test_a_duration_starts_the_window_and_the_prompt_comes_back(self):
        prompt = self.prompt(self.folder("Corvana Timer", winedesk.exe("CORVANA_TIMER_EXE")))
        self.assertEqual((0, ""), self.at_prompt(prompt, "corvana-timer 1:30"),
                         "(%ERRORLEVEL%, what showed) after a duration")
        app = winedesk.WineApp(self.desk, prompt.proc, os.devnull, None)
        v = app.wait_for(lambda v: v.caption == "STP", "the window, counting", timeout=30)
        self.assertIn(v.time, ("00:01:30", "00:01:29"), "the time at the start: %s" % v.summary())
        self.assertNothingAfter(prompt)
        prompt.close()
        self.assertTrue(app.view().found, "the window, after the prompt has gone")

    def test_arguments_reach_the_window_program_as_given(self):
        # In a folder with a space and more than the code page in its name,
        # the stand-in for the window program writes down what it was given.
        folder = self.folder("Corvana Timer \u00e4 \u20ac", winedesk.exe("CORVANA_ARGECHO_EXE"))
        com = os.path.join(folder, "corvana-timer.com")
        for tag, args in PASSED_ON:
            with self.subTest(tag):
                self.assertEqual((0, "", ""), commandlines.run([winedesk.loader(), com, *args],
                                                               self.desk.env))
                self.assertEqual(args, self.arguments_passed(folder)["arguments"])
        prompt = self.prompt(folder)
        with self.subTest("typed at the prompt"):
            self.assertEqual((0, ""), self.at_prompt(prompt, 'corvana-timer -- "1:30"'))
            self.assertEqual(["--", "1:30"], self.arguments_passed(folder)["arguments"])

    def test_odd_arguments_read_back_as_given(self):
        # The companion takes durations only, so its quoting is tried on its
        # own: the stand-in quotes what it was given as the companion does
        # and reads that back through CommandLineToArgvW.
        folder = self.folder("Corvana Timer", None)
        echo = os.path.join(folder, "corvana-argecho.exe")
        shutil.copy(winedesk.exe("CORVANA_ARGECHO_EXE"), echo)
        for tag, args in ODD_ARGUMENTS:
            with self.subTest(tag):
                self.assertEqual(0, commandlines.run([winedesk.loader(), echo, *args],
                                                     self.desk.env)[0])
                seen = self.arguments_passed(folder)
                self.assertEqual(args, seen["arguments"], "as Wine gave them")
                self.assertEqual(args, seen["read back"], "quoted and read back")

    def test_started_on_its_own_it_leaves_the_answer_to_the_window_program(self):
        # Started from Explorer or a shortcut, the companion has a console of
        # its own, which would close with the answer in it: the window
        # program answers instead, in a message box, as it does there.
        folder = self.folder("Corvana Timer", winedesk.exe("CORVANA_TIMER_EXE"))
        starter = self.desk.spawn("start", [winedesk.loader(), "start", "/unix",
                                            os.path.join(folder, "corvana-timer.com"), "--help"])
        self.assertEqual(0, starter.wait(60), "start's exit status")
        out = self.desk.x(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                           "^Corvana Timer$"], timeout=60)
        window = int(out.split()[0])
        pid = int(self.desk.xprop(window, "_NET_WM_PID"))
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            command = f.read().decode(errors="replace").split("\0")
        self.assertTrue(command[0].endswith("\\corvana-timer.exe"), "the box's program: %s"
                        % command)
        self.assertEqual(["--help"], [a for a in command[1:] if a], "its arguments")

    def test_without_the_window_program(self):
        prompt = self.prompt(self.folder("Corvana Timer"))
        status, answer = self.at_prompt(prompt, "corvana-timer 1:30")
        self.assertEqual(1, status, "%%ERRORLEVEL%% after %r" % answer)
        self.assertRegex(answer, r"^corvana-timer: cannot start corvana-timer\.exe, which belongs "
                         r"beside corvana-timer\.com in .+\\Corvana Timer: [^\n]+\n$")
        self.assertEqual((0, "corvana-timer %s\n" % os.environ["CORVANA_VERSION"]),
                         self.at_prompt(prompt, "corvana-timer --version"),
                         "what needs no window is still answered")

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
