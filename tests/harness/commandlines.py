# SPDX-License-Identifier: MIT
"""Command lines against what the program answers, the same on Linux and on
Windows: its exit status and its exact output, none of which needs a window."""

import subprocess

USAGE = "Usage: corvana-timer [OPTION] [DURATION]\n"
UNKNOWN = "corvana-timer: unknown option '%s' (corvana-timer --help lists them)\n"
MEANT = "corvana-timer: unknown option '%s' (did you mean %s?)\n"
INVALID = "corvana-timer: invalid duration %s: %s\n"
FORMS = ("durations are 130 or 1:30 (as typed in the window), 1:00:00, or with units: 90s, "
         "25m, 1.5h, 1h30m")
UNITS = "the units are s, m and h, or sec, min, hr and their words, as in 90s, 25m or 1h30m"
VERSION = "corvana-timer {version}\n"
# Where the reader's terminal takes UTF-8 (the Windows program always writes it).
UTF8 = {"LANG": "C.UTF-8"}
# What the Linux program says once it goes on to open a window, where there is no display.
NO_DISPLAY = ("corvana-timer: cannot open a display: DISPLAY is not set and WAYLAND_DISPLAY "
              "is not set\n")


class Help(str):
    """Stands for the --help text: starts with the usage line, lists the options."""


HELP = Help()

# tag, arguments, exit status, stdout, stderr, where: "both", "linux" or
# "windows", and what the row adds to the environment, if anything.
# A duration that is taken goes on to the window: on Linux, without a
# display, that is exit 1 and NO_DISPLAY; under Wine it is a window, which
# the desktop tests look at.
ROWS = [
    ("--help", ["--help"], 0, HELP, "", "both"),
    ("-h", ["-h"], 0, HELP, "", "both"),
    ("-help, as Qt programs take it", ["-help"], 0, HELP, "", "both"),
    ("--version", ["--version"], 0, VERSION, "", "both"),
    ("-v", ["-v"], 0, VERSION, "", "both"),
    ("-V", ["-V"], 0, VERSION, "", "both"),
    ("help wins over a duration", ["1:30", "--help"], 0, HELP, "", "both"),
    ("help wins over a wrong duration", ["0", "-h"], 0, HELP, "", "both"),
    ("help before version", ["--version", "--help"], 0, HELP, "", "both"),
    ("/? on Windows", ["/?"], 0, HELP, "", "windows"),
    ("/h on Windows", ["/h"], 0, HELP, "", "windows"),
    ("/help on Windows", ["/help"], 0, HELP, "", "windows"),
    ("/HELP on Windows, in any case", ["/HELP"], 0, HELP, "", "windows"),
    ("-? on Windows", ["-?"], 0, HELP, "", "windows"),
    ("Qt's options pass", ["-platform", "offscreen", "--version"], 0, VERSION, "", "linux"),
    ("Qt's options are Linux's", ["-platform", "windows", "--version"], 2, "",
     UNKNOWN % "-platform", "windows"),
    ("unknown long option", ["--bogus"], 2, "", UNKNOWN % "--bogus", "both"),
    ("unknown short option", ["-x"], 2, "", UNKNOWN % "-x", "both"),
    ("unknown option with a duration", ["1:30", "--start"], 2, "", UNKNOWN % "--start", "both"),
    ("unknown option before help", ["--bogus", "--help"], 2, "", UNKNOWN % "--bogus", "both"),
    ("a negative number is an option", ["-5"], 2, "", UNKNOWN % "-5", "both"),
    ("an escape sequence in an option is not passed on", ["--\x1b[2J"], 2, "",
     UNKNOWN % "--\\x1b[2J", "both"),
    ("the start of --version", ["--ver"], 2, "", MEANT % ("--ver", "--version"), "both"),
    ("the start of --help", ["--he"], 2, "", MEANT % ("--he", "--help"), "both"),
    ("the start of -version", ["-vers"], 2, "", MEANT % ("-vers", "--version"), "both"),
    ("a value for --version", ["--version=1"], 2, "",
     "corvana-timer: --version takes no value, saw '--version=1'\n", "both"),
    ("a value for -h", ["-h=x"], 2, "", "corvana-timer: --help takes no value, saw '-h=x'\n",
     "both"),
    ("zero", ["0"], 2, "", INVALID % ("'0'", "the time value should be greater than 0"),
     "both"),
    ("zero M:SS", ["0:00"], 2, "",
     INVALID % ("'0:00'", "the time value should be greater than 0"), "both"),
    ("zero with a unit", ["0m"], 2, "",
     INVALID % ("'0m'", "the time value should be greater than 0"), "both"),
    ("one-digit seconds", ["1:5"], 2, "",
     INVALID % ("'1:5'", "each field after a colon has two digits, as in 1:05"), "both"),
    ("empty field", ["1::30"], 2, "",
     INVALID % ("'1::30'", "a field between the colons is empty"), "both"),
    ("seven digits", ["1234567"], 2, "",
     INVALID % ("'1234567'", "at most 6 digits, as the window takes them"), "both"),
    ("hours past 99", ["100:00:00"], 2, "",
     INVALID % ("'100:00:00'", "the first field has one or two digits, at most 99"), "both"),
    ("a space", [" 1:30"], 2, "", INVALID % ("' 1:30'", FORMS), "both"),
    ("an unknown unit", ["5d"], 2, "", INVALID % ("'5d'", UNITS), "both"),
    ("a decimal without a unit", ["1.5"], 2, "",
     INVALID % ("'1.5'", "a number with a point needs a unit, as in 1.5m or 1.5h"), "both"),
    ("units from small to large", ["30m1h"], 2, "",
     INVALID % ("'30m1h'", "the units go from hours to seconds, each once, as in 1h30m15s"),
     "both"),
    ("a unit alone", ["minutes"], 2, "",
     INVALID % ("'minutes'", "a unit needs a number before it, as in 10m or 10 minutes"),
     "both"),
    ("past the longest with units", ["100h", "41m"], 2, "",
     INVALID % ("'100h 41m'", "longer than the longest the display shows, 99:99:99 (100 "
                "hours 40 minutes 39 seconds)"), "both"),
    ("a number without a unit among others", ["1h", "30"], 2, "",
     INVALID % ("'30'", "a number without a unit is a duration only alone (130 is 1:30, as "
                "typed); with others give it a unit, as in 1h 30m"), "both"),
    ("empty", [""], 2, "", INVALID % ("''", "it is empty"), "both"),
    ("an escape sequence is not passed on", ["\x1b[2J"], 2, "",
     INVALID % ("'\\x1b[2J'", FORMS), "both"),
    ("two durations", ["1:30", "5"], 2, "",
     INVALID % ("'1:30'", "a time with colons is a duration only alone; with others use "
                "units, as in 1h 30m"), "both"),
    ("letters shown as bytes where the terminal is not UTF-8", ["\u00e95m"], 2, "",
     INVALID % ("'\\xc3\\xa95m'", FORMS), "linux"),
    ("letters shown as themselves in UTF-8", ["\u00e95m"], 2, "",
     INVALID % ("'\u00e95m'", FORMS), "both", UTF8),
    ("an option's letters shown as themselves in UTF-8", ["--d\u00e9j\u00e0"], 2, "",
     UNKNOWN % "--d\u00e9j\u00e0", "both", UTF8),
    ("a right-to-left override still escaped in UTF-8", ["\u202e5m"], 2, "",
     INVALID % ("'\\xe2\\x80\\xae5m'", FORMS), "both", UTF8),
    ("a duration goes on to the display", ["1:30"], 1, "", NO_DISPLAY, "linux"),
    ("digits as typed go on too", ["130"], 1, "", NO_DISPLAY, "linux"),
    ("the longest goes on too", ["99:99:99"], 1, "", NO_DISPLAY, "linux"),
    ("after --", ["--", "1:30"], 1, "", NO_DISPLAY, "linux"),
    ("minutes with a unit", ["25m"], 1, "", NO_DISPLAY, "linux"),
    ("min", ["5min"], 1, "", NO_DISPLAY, "linux"),
    ("an hour", ["1h"], 1, "", NO_DISPLAY, "linux"),
    ("hours and minutes", ["1h30m"], 1, "", NO_DISPLAY, "linux"),
    ("seconds", ["90s"], 1, "", NO_DISPLAY, "linux"),
    ("a decimal", ["1.5m"], 1, "", NO_DISPLAY, "linux"),
    ("a number and its unit word", ["10", "minutes"], 1, "", NO_DISPLAY, "linux"),
    ("units added up", ["1h", "30m"], 1, "", NO_DISPLAY, "linux"),
    ("minutes after hours without a unit", ["1h23"], 1, "", NO_DISPLAY, "linux"),
    ("units in any case", ["1H30Min"], 1, "", NO_DISPLAY, "linux"),
    ("the longest with units", ["100h40m39s"], 1, "", NO_DISPLAY, "linux"),
    ("a Qt option's missing value", ["-platform"], 2, "",
     "corvana-timer: Missing value after '-platform'.\n", "linux"),
]

# Durations the window opens counting from: tag, argument, the time shown at
# the start, the time after the first tick (the display splits what is left).
COUNTING = [
    ("M:SS", ["1:30"], "00:01:30", "00:01:29"),
    ("digits as typed", ["130"], "00:01:30", "00:01:29"),
    ("fields at face value", ["0:99"], "00:00:99", "00:01:38"),
    ("a decimal with a unit", ["1.5m"], "00:01:30", "00:01:29"),
    ("a number and its unit word", ["10", "minutes"], "00:10:00", "00:09:59"),
    ("more minutes than the field's 99", ["150m"], "02:30:00", "02:29:59"),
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


def check(case, system, command, env, version, console=None):
    """Runs every row of `system` as `command` + its arguments, in subtests of `case`.

    `console(args)`, where given, runs a row in its place and gives (exit
    status, what the console showed), stdout and stderr in one as a console
    window has them; None for a command line it cannot type.

    A row that does not end stops the rest: a program that opens its window
    for every command line would otherwise wait out each row's time."""
    hung = False
    for tag, args, status, out, err, _, *more in rows(system):
        if hung:
            break
        with case.subTest(tag):
            try:
                seen = (run(command + args, dict(env, **(more[0] if more else {})))
                        if console is None else console(args))
            except subprocess.TimeoutExpired:
                hung = True
                case.fail("%s: expected an answer, the program did not end (a window?); the "
                          "rows after it are left out" % args)
            if seen is None:
                case.skipTest("%r cannot be typed at a prompt" % args)
            if console is not None:
                seen = (seen[0], seen[1], "")
                if not isinstance(out, Help):
                    out, err = out + err, ""
            if isinstance(out, Help):
                case.assertEqual((status, err), (seen[0], seen[2]),
                                 "%s: exit status and stderr, stdout %r" % (args, seen[1]))
                case.assertTrue(seen[1].startswith(USAGE), "%s: help, saw %r" % (args, seen[1]))
                for option in ("  -h, --help", "  -v, -V, --version "):
                    case.assertIn(option, seen[1], "%s: help" % args)
            else:
                case.assertEqual((status, out.format(version=version), err), seen,
                                 "%s: (exit status, stdout, stderr)" % args)


def check_counting(case):
    """Starts the program with each of COUNTING on case's desktop: the window
    opens counting, as after Enter, so a digit typed changes nothing."""
    for tag, args, first, second in COUNTING:
        with case.subTest(tag):
            app = case.launch(args=args)
            v = app.wait_for(lambda v: v.caption == "STP", "caption STP from the start")
            case.assertIn(v.time, (first, second), "the time at the start: %s" % v.summary())
            app.wait_for(lambda v: v.time == second, "%s, the first tick" % second, timeout=4)
            app.type("5")
            v = app.wait_for(lambda v: v.time != second, "the second tick", timeout=4)
            case.assertShows(v, caption="STP", top=False, what="after a digit typed while counting")
            case.assertNotEqual("00:00:05", v.time, "a digit typed while counting")
            case.desk.stop(app.proc)
