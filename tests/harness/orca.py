# SPDX-License-Identifier: MIT
"""Orca, the screen reader, on a private desktop, and what it said.

Orca speaks through speech-dispatcher and espeak-ng. Without a sound server
speech-dispatcher's default output blocks and Orca hangs in its first
utterance, so the desktop's user speaks through libao. Orca's debug file
records each utterance (`SPEECH OUTPUT: '...'`) and each key it got
(`KEYBOARD_EVENT`); Orca writes it block-buffered, so it runs through a small
wrapper that opens that file line-buffered, to be read while Orca runs.

    reader = Orca(desk)
    reader.start()
    reader.wait_keys(app)         # Orca gets keys: what it says can be trusted
    mark = reader.mark()
    ...
    reader.said_since(mark)       # ["Hours 00", ...]
"""

import os
import re
import time

from .xsession import HarnessError, wait_until

# The utterance, then the voice it is spoken in: "SPEECH OUTPUT: 'RUN push
# button.'{'established': False}" or "...'[{...}]".
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)' ?[{\[]")

# Run as a program: Orca itself, with its debug file line-buffered. Orca
# ends at its start when it finds another process named orca of the same
# user; each desktop's Orca is on a bus of its own, so the tests (and anyone
# else's Orca) run side by side.
WRAPPER = """
import builtins, runpy, sys
debug_file = sys.argv[sys.argv.index("--debug-file") + 1]
real_open = builtins.open
def line_open(file, mode="r", *args, **kw):
    if file == debug_file and "w" in mode:
        kw["buffering"] = 1
    return real_open(file, mode, *args, **kw)
builtins.open = line_open
sys.argv[0] = "/usr/bin/orca"
script = runpy.run_path("/usr/bin/orca", run_name="orca_script")
main = script["main"]
main.__globals__["otherOrcas"] = lambda: []
sys.exit(main())
"""


class Orca:
    def __init__(self, desk):
        self.desk = desk
        self.proc = None
        self.log = os.path.join(desk.root, "logs", "orca-debug.out")

    def start(self, timeout=60):
        if not os.access("/usr/bin/orca", os.X_OK):
            raise HarnessError("orca is not installed: run scripts/deps.sh orca")
        home = self.desk.env["HOME"]
        speechd = os.path.join(home, ".config", "speech-dispatcher")
        os.makedirs(speechd, exist_ok=True)
        with open(os.path.join(speechd, "speechd.conf"), "w") as f:
            f.write('AudioOutputMethod "libao"\nDefaultModule espeak-ng\n'
                    'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n')
        prefs = os.path.join(self.desk.root, "orca-prefs")
        os.makedirs(prefs, exist_ok=True)
        wrapper = os.path.join(self.desk.root, "orca-wrapper.py")
        with open(wrapper, "w") as f:
            f.write(WRAPPER)
        # Debian's python, which Orca's modules are installed for.
        self.proc = self.desk.spawn("orca", ["/usr/bin/python3", wrapper, "-u", prefs,
                                             "--debug-file", self.log])
        if not wait_until(lambda: "Startup complete" in self.text() or not self.alive(),
                          timeout, 0.2):
            raise HarnessError("Orca did not complete its start-up within %d s" % timeout)
        if not self.alive():
            raise HarnessError("Orca ended at its start-up; see %s" % self.log)
        return self

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def text(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def mark(self):
        """A place in the log: what comes after it is said_since() it."""
        return len(self.text())

    def said_since(self, mark):
        return SPEECH.findall(self.text()[mark:])

    def keys_since(self, mark):
        return self.text()[mark:].count("KEYBOARD_EVENT")

    def wait_said(self, mark, predicate, what, timeout=10.0):
        """The utterances since mark once one of them satisfies predicate."""
        if wait_until(lambda: any(predicate(s) for s in self.said_since(mark)), timeout, 0.1):
            time.sleep(0.3)  # the rest of what Orca says to the same event
            return self.said_since(mark)
        raise AssertionError("Orca never said %s within %.0f s; it said %s"
                             % (what, timeout, self.said_since(mark)))

    def wait_keys(self, press, timeout=20.0):
        """Presses keys (press() does) until Orca is seen to get them: only then is
        what it says, or leaves unsaid, its answer to the program."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            mark = self.mark()
            press()
            if wait_until(lambda: self.keys_since(mark) > 0, 3, 0.1):
                return
        raise HarnessError("Orca received no key within %.0f s (its speech blocks?); see %s"
                           % (timeout, self.log))

