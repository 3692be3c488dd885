# SPDX-License-Identifier: MIT
"""The sweep that each desktop starts with, which kills what a killed run left.

It must take only processes whose owner is gone from their own pid namespace:
a container's or a chroot's tests run beside these, visible in /proc, with
their owners' pids counted in a namespace of their own."""

import os
import subprocess
import unittest

from harness import xsession


def namespace_prefix():
    """The unshare command that gives a child a pid namespace of its own, or None."""
    cmd = ["unshare", "--pid", "--fork", "--kill-child"]
    if os.getuid() != 0:
        cmd[1:1] = ["--user", "--map-root-user"]
    try:
        ok = subprocess.run(cmd + ["true"], capture_output=True, timeout=30).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        ok = False
    return cmd if ok else None


class Sweep(unittest.TestCase):
    def test_orphans_of_this_pid_namespace_only(self):
        # An owner that is gone for good: a pid above the largest one the
        # kernel hands out. The pid of a process that just ended may be
        # taken again at once on a busy machine (pid_max is 32768 on many).
        with open("/proc/sys/kernel/pid_max") as f:
            dead = str(int(f.read()) + 1)
        self.assertFalse(os.path.exists("/proc/" + dead),
                         "expected no process %s, above pid_max" % dead)
        other = namespace_prefix()
        marker = "corvana-sweep-%d-" % os.getpid()
        rows = [
            # (case, command prefix, owner, swept)
            ("owner gone", [], dead, True),
            ("owner alive", [], str(os.getpid()), False),
            ("another pid namespace, owner's pid unknown here", other, dead, False),
        ]
        procs = []
        try:
            for n, (case, prefix, owner, swept) in enumerate(rows):
                if prefix is None:
                    continue
                # Only the sleeper carries the marks, not unshare beside it.
                procs.append(subprocess.Popen(
                    prefix + ["env", "CORVANA_DESKTOP_OWNER=" + owner,
                              "CORVANA_SWEEP_CASE=%s%d;" % (marker, n), "sleep", "300"]))
            for n, _ in enumerate(rows):
                tag = "%s%d;" % (marker, n)
                if rows[n][1] is not None:
                    self.assertTrue(xsession.wait_until(lambda: xsession.marked(tag), 10),
                                    "%s: never started" % rows[n][0])

            xsession.sweep_orphans()

            # The sweep sends all its signals in one pass: once the orphan is
            # gone, anything else it meant to kill has been sent SIGKILL too.
            first = "%s0;" % marker
            self.assertTrue(xsession.wait_until(lambda: not xsession.marked(first), 10),
                            "the orphan of this namespace was left alive")
            for n, (case, prefix, owner, swept) in enumerate(rows):
                with self.subTest(case):
                    if prefix is None:
                        self.skipTest("no pid namespace can be made here")
                    left = xsession.marked("%s%d;" % (marker, n))
                    self.assertEqual(not left, swept,
                                     "left alive: %s" % left if left else "killed by the sweep")
        finally:
            for p in procs:
                p.kill()
                p.wait()


if __name__ == "__main__":
    unittest.main()
