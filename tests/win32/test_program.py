# SPDX-License-Identifier: MIT
"""The program file itself: what it imports, which decides the Windows it
starts on, and its size; and the stand-ins for the DPI calls older Windows
lacks, held to the real calls under Wine."""

import json
import os
import re
import shutil
import unittest

import winedesk
import winescenario
from harness.desktop import checked_run

# Windows' own DLLs, all there since Windows 7; API sets (api-ms-win-*) and
# the Universal C runtime came later, the toolchain's runtime DLLs never.
SYSTEM_DLLS = {"advapi32.dll", "comctl32.dll", "comdlg32.dll", "dwmapi.dll", "gdi32.dll",
               "imm32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleacc.dll",
               "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "uxtheme.dll",
               "version.dll", "winmm.dll"}
# Calls Windows added after 7 that the program looks up at run time instead,
# with what it does without them.
NEWER_CALLS = {
    "AdjustWindowRectExForDpi": "Windows 10 1607",
    "GetDpiForSystem": "Windows 10 1607",
    "GetDpiForWindow": "Windows 10 1607",
    "GetSystemMetricsForDpi": "Windows 10 1607",
    "SystemParametersInfoForDpi": "Windows 10 1607",
    "EnableNonClientDpiScaling": "Windows 10 1607",
    "SetThreadDpiAwarenessContext": "Windows 10 1607",
    "SetProcessDpiAwarenessContext": "Windows 10 1703",
    "GetDpiForMonitor": "Windows 8.1",
    "QueryInterruptTimePrecise": "Windows 10",
    "GetSystemTimePreciseAsFileTime": "Windows 8",
}
# The download's promise (README): under 300 KB.
LIMIT_BYTES = 300_000


def objdump():
    return shutil.which("x86_64-w64-mingw32-objdump")


def imports(path):
    """{dll name, lower case: [function names]} from the program's import table."""
    text = checked_run([objdump(), "-p", path], 60)
    table = {}
    dll = None
    for line in text.splitlines():
        m = re.match(r"\s*DLL Name: (\S+)", line)
        if m:
            dll = m.group(1).lower()
            table[dll] = []
            continue
        # "	    1a2b4	  123  GetDpiForWindow": hint/name rows under each DLL.
        m = re.match(r"\s+[0-9a-f]+\s+\d+\s+(\w+)$", line)
        if dll and m:
            table[dll].append(m.group(1))
    return table


@unittest.skipUnless(objdump(), "no x86_64-w64-mingw32-objdump (binutils-mingw-w64-x86-64)")
class ProgramFile(unittest.TestCase):
    def setUp(self):
        self.exe = winedesk.exe("CORVANA_TIMER_EXE")
        self.table = imports(self.exe)

    def test_imports_windows_own_dlls_only(self):
        self.assertIn("user32.dll", self.table, "expected an import table, saw %s" % self.table)
        self.assertEqual(set(), set(self.table) - SYSTEM_DLLS,
                         "expected Windows' own DLLs only (the runtimes linked in)")

    def test_imports_no_call_newer_than_windows_7(self):
        found = {name: NEWER_CALLS[name] for names in self.table.values() for name in names
                 if name in NEWER_CALLS}
        self.assertEqual({}, found, "imported, these keep the program from starting on "
                         "older Windows")

    def test_smaller_than_the_download_promises(self):
        size = os.path.getsize(self.exe)
        self.assertLess(size, LIMIT_BYTES, "corvana-timer.exe is %d bytes" % size)


class DpiFallbacks(winescenario.WineCase):
    """Wine has the per-monitor calls: the stand-ins must give what they give."""

    sound = False

    def check(self):
        out = checked_run([winedesk.loader(), winedesk.exe("CORVANA_DPICHECK_EXE")], 60,
                          env=self.desk.env)
        return json.loads(out.strip().splitlines()[-1])

    def test_fallbacks_answer_as_the_calls_do(self):
        for dpi in (96, 120, 144):
            with self.subTest("%d dpi" % dpi):
                self.desk.set_dpi(dpi)
                got = self.check()
                self.assertEqual((dpi, dpi, dpi), (got["system"], got["window"], got["screen"]),
                                 "(system, window, screen) DPI")
                for frame in got["frames"]:
                    if frame["dpi"] == dpi:
                        # Before Windows 10 1607 every window is at the system's DPI.
                        self.assertEqual(frame["real"], frame["fallback"],
                                         "the frame of the 280x40 client area at %d dpi" % dpi)
                    else:
                        # Windows 8.1 moves a window to a monitor of another DPI:
                        # the system's frame scaled is near the real one.
                        off = max(abs(a - b) for a, b in zip(frame["real"], frame["fallback"]))
                        self.assertLessEqual(off, 4, "frame at %d dpi on a %d-dpi system: %s"
                                             % (frame["dpi"], dpi, frame))


if __name__ == "__main__":
    unittest.main()
