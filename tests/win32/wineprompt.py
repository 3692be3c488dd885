# SPDX-License-Identifier: MIT
"""Wine's cmd as a user types at it: one line at a time, each once the prompt
is back, and what the prompt shows in between read as the answer.

Wine's cmd reads a pipe as it reads a keyboard, a line per read: lines sent
together lose all but the first, so each is sent only when the prompt has come
back. stdout and stderr are one, as in a console window."""

import subprocess
import threading

import winedesk

# Set with cmd's prompt command first, so that no answer can be taken for it.
PROMPT = "corvana-prompt>"


class Prompt:
    def __init__(self, desk, folder, env=None, timeout=60):
        self.proc = desk.spawn("cmd", [winedesk.loader(), "cmd"], cwd=folder, env=env or desk.env,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
        self._seen = b""
        self._changed = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        # The banner, an empty line and the first prompt, the folder's path
        # (cmd's PROMPT variable from the environment is not taken).
        with self._changed:
            if not self._changed.wait_for(lambda: self._seen.endswith(b">") and b"\r\n\r\n" in
                                          self._seen, timeout):
                raise AssertionError("waited %d s for the first prompt; saw %r"
                                     % (timeout, self._seen))
            self._seen = b""
        self.type("prompt " + PROMPT.replace(">", "$G"))
    def _read(self):
        while True:
            chunk = self.proc.stdout.read1(4096)
            with self._changed:
                self._seen += chunk
                self._changed.notify_all()
            if not chunk:
                return

    def _until_prompt(self, timeout):
        """What came before the next prompt, up to the empty line cmd leaves before it."""
        mark = ("\r\n" + PROMPT).encode()
        with self._changed:
            if not self._changed.wait_for(lambda: mark in self._seen or self.proc.poll() is not None,
                                          timeout):
                raise AssertionError("waited %d s for the prompt; saw %r" % (timeout, self._seen))
            if mark not in self._seen:
                raise AssertionError("cmd ended; it showed %r" % self._seen)
            answer, self._seen = self._seen.split(mark, 1)
        return answer.decode("utf-8", "backslashreplace").replace("\r\n", "\n")

    def type(self, line, timeout=60):
        """Types `line` and Enter; returns what shows until the prompt is back."""
        self.proc.stdin.write(line.encode("ascii") + b"\r\n")
        self.proc.stdin.flush()
        return self._until_prompt(timeout)

    def close(self, timeout=30):
        """Types exit and waits for cmd to end.

        Not for the end of its output: under Wine a program started from the
        prompt keeps the prompt's stderr for Wine's own messages."""
        if self.proc.poll() is None:
            self.proc.stdin.write(b"exit\r\n")
            self.proc.stdin.flush()
            self.proc.wait(timeout)
