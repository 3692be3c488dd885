# SPDX-License-Identifier: MIT
"""Command lines against what the program answers, the same on Linux and on
Windows: its exit status and its exact output, none of which needs a window."""

import subprocess

USAGE = "Usage: corvana-timer [OPTION] [DURATION]\n"
UNKNOWN = "corvana-timer: unknown option '%s' (corvana-timer --help lists them)\n"
INVALID = "corvana-timer: invalid duration %s: %s\n"
# What the Linux program says once it goes on to open a window, where there is no display.
NO_DISPLAY = ("corvana-timer: cannot open a display: DISPLAY is not set and WAYLAND_DISPLAY "
              "is not set\n")


class Help(str):
    """Stands for the --help text: starts with the usage line, lists the options."""


HELP = Help()

# tag, arguments, exit status, stdout, stderr, where: "both", "linux" or "windows".
# A duration that is taken goes on to the window: on Linux, without a
# display, that is exit 1 and NO_DISPLAY; under Wine it is a window, which
# the desktop tests look at.
ROWS = [
    ("--help", ["--help"], 0, HELP, "", "both"),
    ("-h", ["-h"], 0, HELP, "", "both"),
    ("--version", ["--version"], 0, "corvana-timer {version}\n", "", "both"),
    ("-v", ["-v"], 0, "corvana-timer {version}\n", "", "both"),
    ("help wins over a duration", ["1:30", "--help"], 0, HELP, "", "both"),
    ("help wins over a wrong duration", ["0", "-h"], 0, HELP, "", "both"),
    ("help before version", ["--version", "--help"], 0, HELP, "", "both"),
    ("/? on Windows", ["/?"], 0, HELP, "", "windows"),
    ("Qt's options pass", ["-platform", "offscreen", "--version"], 0,
     "corvana-timer {version}\n", "", "linux"),
    ("unknown long option", ["--bogus"], 2, "", UNKNOWN % "--bogus", "both"),
    ("unknown short option", ["-x"], 2, "", UNKNOWN % "-x", "both"),
    ("unknown option with a duration", ["1:30", "--start"], 2, "", UNKNOWN % "--start", "both"),
    ("unknown option before help", ["--bogus", "--help"], 2, "", UNKNOWN % "--bogus", "both"),
    ("a negative number is an option", ["-5"], 2, "", UNKNOWN % "-5", "both"),
    ("an escape sequence in an option is not passed on", ["--\x1b[2J"], 2, "",
     UNKNOWN % "--\\x1b[2J", "both"),
    ("zero", ["0"], 2, "", INVALID % ("'0'", "the time value should be greater than 0"),
     "both"),
    ("zero M:SS", ["0:00"], 2, "",
     INVALID % ("'0:00'", "the time value should be greater than 0"), "both"),
    ("one-digit seconds", ["1:5"], 2, "",
     INVALID % ("'1:5'", "each field after a colon has two digits, as in 1:05"), "both"),
    ("empty field", ["1::30"], 2, "",
     INVALID % ("'1::30'", "a field between the colons is empty"), "both"),
    ("seven digits", ["1234567"], 2, "",
     INVALID % ("'1234567'", "at most 6 digits, as the window takes them"), "both"),
    ("hours past 99", ["100:00:00"], 2, "",
     INVALID % ("'100:00:00'", "the first field has one or two digits, at most 99"), "both"),
    ("a space", [" 1:30"], 2, "",
     INVALID % ("' 1:30'", "only digits and ':' make a duration, as in 1:30 or 130"), "both"),
    ("a unit", ["5m"], 2, "",
     INVALID % ("'5m'", "only digits and ':' make a duration, as in 1:30 or 130"), "both"),
    ("empty", [""], 2, "", INVALID % ("''", "it is empty"), "both"),
    ("an escape sequence is not passed on", ["\x1b[2J"], 2, "",
     INVALID % ("'\\x1b[2J'", "only digits and ':' make a duration, as in 1:30 or 130"),
     "both"),
    ("two durations", ["1:30", "5"], 2, "", "corvana-timer: one duration at most, saw 2\n",
     "both"),
    ("a duration goes on to the display", ["1:30"], 1, "", NO_DISPLAY, "linux"),
    ("digits as typed go on too", ["130"], 1, "", NO_DISPLAY, "linux"),
    ("the longest goes on too", ["99:99:99"], 1, "", NO_DISPLAY, "linux"),
    ("after --", ["--", "1:30"], 1, "", NO_DISPLAY, "linux"),
    ("a Qt option's missing value", ["-platform"], 2, "",
     "corvana-timer: Missing value after '-platform'.\n", "linux"),
]

# Durations the window opens counting from: tag, argument, the time shown at
# the start, the time after the first tick (the display splits what is left).
COUNTING = [
    ("M:SS", "1:30", "00:01:30", "00:01:29"),
    ("digits as typed", "130", "00:01:30", "00:01:29"),
    ("fields at face value", "0:99", "00:00:99", "00:01:38"),
]


def rows(system):
    return [r for r in ROWS if r[5] in ("both", system)]


def run(command, env, timeout=30):
    """(status, stdout, stderr) of a command, its line ends made '\\n'."""
    done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=timeout)
    text = [s.decode("utf-8", "backslashreplace").replace("\r\n", "\n")
            for s in (done.stdout, done.stderr)]
    return done.returncode, text[0], text[1]


def check(case, system, command, env, version):
    """Runs every row of `system` as `command` + its arguments, in subtests of `case`.

    A row that does not end stops the rest: a program that opens its window
    for every command line would otherwise wait out each row's time."""
    hung = False
    for tag, args, status, out, err, _ in rows(system):
        if hung:
            break
        with case.subTest(tag):
            try:
                seen = run(command + args, env)
            except subprocess.TimeoutExpired:
                hung = True
                case.fail("%s: expected an answer, the program did not end (a window?); the "
                          "rows after it are left out" % args)
            if isinstance(out, Help):
                case.assertEqual((status, err), (seen[0], seen[2]),
                                 "%s: exit status and stderr, stdout %r" % (args, seen[1]))
                case.assertTrue(seen[1].startswith(USAGE), "%s: help, saw %r" % (args, seen[1]))
                for option in ("  -h, --help ", "  -v, --version "):
                    case.assertIn(option, seen[1], "%s: help" % args)
            else:
                case.assertEqual((status, out.format(version=version), err), seen,
                                 "%s: (exit status, stdout, stderr)" % args)


def check_counting(case):
    """Starts the program with each of COUNTING on case's desktop: the window
    opens counting, as after Enter, so a digit typed changes nothing."""
    for tag, arg, first, second in COUNTING:
        with case.subTest(tag):
            app = case.launch(args=[arg])
            v = app.wait_for(lambda v: v.caption == "STP", "caption STP from the start")
            case.assertIn(v.time, (first, second), "the time at the start: %s" % v.summary())
            app.wait_for(lambda v: v.time == second, "%s, the first tick" % second, timeout=4)
            app.type("5")
            v = app.wait_for(lambda v: v.time != second, "the second tick", timeout=4)
            case.assertShows(v, caption="STP", top=False, what="after a digit typed while counting")
            case.assertNotEqual("00:00:05", v.time, "a digit typed while counting")
            case.desk.stop(app.proc)
