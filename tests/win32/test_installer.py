# SPDX-License-Identifier: MIT
"""The Windows Installer package: installed, upgraded, refused and removed as
a user or a deployment tool does it, silently with msiexec, and read back
from the prefix's files and registry."""

import glob
import os
import re
import subprocess
import unittest

import msipackage
import winedesk
import wineprompt
import winescenario
from harness.desktop import TITLE
from msipackage import PRODUCTS, UNINSTALL, UNINSTALL_32

APP = "Corvana Timer"
VENDOR = "The Corvana Timer developers"
PROGRAM_FILES = ("drive_c", "Program Files", APP)
# Where a per-machine Start-menu entry goes, and where Wine 8 puts it (the
# user's menu: its msi resolves ProgramMenuFolder the same for both scopes).
START_MENUS = ("drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs",
               "drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")


class ShortcutApp(winedesk.WineApp):
    """The program as the shell starts it from its shortcut: a process of its
    own, found by its window rather than by the launcher's pid."""

    def find_window(self, title, timeout=15):
        out = self.desk.x(["xdotool", "search", "--sync", "--all", "--onlyvisible",
                           "--name", "^%s$" % re.escape(title)], timeout=timeout, check=False)
        ids = [int(w) for w in out.split()]
        if ids:
            self.pid = int(self.desk.xprop(ids[0], "_NET_WM_PID"))
        return ids[0] if ids else None


class Installer(winescenario.WineCase):
    sound = False

    def setUp(self):
        super().setUp()
        self.prefix = self.desk.env["WINEPREFIX"]
        self.work = os.path.join(self.desk.root, "packages")
        os.makedirs(self.work)
        self.msi = msipackage.package()
        self.props = msipackage.properties(self.msi)
        self.version = self.props["ProductVersion"]
        self.runs = 0

    # -- running msiexec --------------------------------------------------

    def msiexec(self, action, target):
        """Runs `msiexec action target /qn` and returns (exit code, its log)."""
        self.runs += 1
        log = os.path.join(self.desk.root, "logs", "msiexec-%d.log" % self.runs)
        # No menu files of Wine's own for the shortcut, whose records in the
        # registry the package did not make and does not remove.
        env = dict(self.desk.env, WINEDLLOVERRIDES=self.desk.env["WINEDLLOVERRIDES"] +
                   ";winemenubuilder.exe=d")
        rc = subprocess.run([winedesk.loader(), "msiexec", action, target, "/qn",
                             "/l*v", windows_path(log)], env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, timeout=120).returncode
        with open(log, "rb") as f:
            raw = f.read()
        text = raw.decode("utf-16" if raw[:2] == b"\xff\xfe" else "utf-8", errors="replace")
        return rc, text

    def install(self, msi):
        rc, log = self.msiexec("/i", windows_path(msi))
        self.assertEqual(0, rc, "msiexec /i %s: exit code %d; the log ends: %s"
                         % (os.path.basename(msi), rc, log[-1500:]))

    # -- what is there ----------------------------------------------------

    def folder(self):
        return os.path.join(self.prefix, *PROGRAM_FILES)

    def installed_files(self):
        try:
            return sorted(os.listdir(self.folder()))
        except FileNotFoundError:
            return None

    def shortcuts(self):
        found = []
        for menu in START_MENUS:
            for folder in glob.glob(os.path.join(self.prefix, menu)):
                for root, _, files in os.walk(folder):
                    found += [os.path.join(root, f) for f in files
                              if "corvana" in f.lower()]
        return found

    def entries(self, registry=None):
        """{product code: values} of the program's entries in Apps, in each view."""
        reg = registry or msipackage.read_registry(self.desk, "HKLM")
        views = {}
        for view, path in (("64-bit", UNINSTALL), ("32-bit", UNINSTALL_32)):
            views[view] = {sub: reg.key(path + "\\" + sub)
                           for sub in reg.subkeys(path)
                           if (reg.key(path + "\\" + sub) or {}).get("DisplayName") == APP}
        return views

    def assertOneEntry(self, version, what):
        views = self.entries()
        self.assertEqual({}, views["32-bit"], "%s: expected nothing under Wow6432Node" % what)
        self.assertEqual(1, len(views["64-bit"]), "%s: expected one entry in Apps, saw %s"
                         % (what, views["64-bit"]))
        (code, values), = views["64-bit"].items()
        self.assertEqual(version, values.get("DisplayVersion"), "%s: version in Apps" % what)
        return code, values

    # -- the tests --------------------------------------------------------

    def test_installs_per_machine_and_registers_in_the_64_bit_view(self):
        self.install(self.msi)
        self.assertEqual(["LICENSE.txt", "corvana-timer.com", "corvana-timer.exe"],
                         self.installed_files(), r"C:\Program Files\%s" % APP)
        for program in ("corvana-timer.exe", "corvana-timer.com"):
            with open(os.path.join(msipackage.path_from("CORVANA_MSI_STAGE"), program), "rb") as f:
                shipped = f.read()
            with open(os.path.join(self.folder(), program), "rb") as f:
                self.assertEqual(shipped, f.read(), "the installed %s is the one built" % program)
        with open(os.path.join(self.folder(), "LICENSE.txt"), "rb") as f:
            licence = f.read()
        self.assertTrue(licence.startswith(b"MIT License\r\n"), licence[:80])
        self.assertNotIn(b"\n", licence.replace(b"\r\n", b""), "LICENSE.txt: CRLF lines only")
        self.assertNotIn(b"debian", licence.lower())
        self.assertEqual(1, len(self.shortcuts()), "one Start-menu entry, saw %s"
                         % self.shortcuts())
        self.assertEqual("%s.lnk" % APP, os.path.basename(self.shortcuts()[0]))

        reg = msipackage.read_registry(self.desk, "HKLM")
        code, values = self.assertOneEntry(self.version, "after the installation")
        self.assertEqual(self.props["ProductCode"], code, "the entry is the package's product")
        want = {
            "DisplayName": APP,
            "DisplayVersion": self.version,
            "Publisher": VENDOR,
            "InstallLocation": "C:\\Program Files\\%s\\" % APP,
            "URLInfoAbout": "https://corvana.org/timer",
            "NoModify": 1,
            "NoRepair": 1,
            "UninstallString": "MsiExec.exe /X%s" % code,
        }
        self.assertEqual(want, {k: values.get(k) for k in want}, "the entry in Apps")
        # Windows Installer works the size out itself (Wine 8 writes 0).
        self.assertIsInstance(values.get("EstimatedSize"), int, "EstimatedSize, a DWORD")
        # Apps shows an installer package's icon from Windows Installer's own record.
        product = reg.key(PRODUCTS + "\\" + msipackage.packed(code))
        self.assertIsNotNone(product, "Windows Installer's record of the product")
        icon = product.get("ProductIcon", "")
        self.assertTrue(icon.lower().endswith(".ico"), "ProductIcon: %r" % icon)
        self.assertTrue(os.path.isfile(self.unix_path(icon)), "the icon file %s" % icon)
        # Windows Installer keeps its own records; the package writes no key of its own.
        for hive, r in (("HKLM", reg), ("HKCU", msipackage.read_registry(self.desk, "HKCU"))):
            for path in ("Software\\" + VENDOR, "Software\\Wow6432Node\\" + VENDOR):
                self.assertIsNone(r.key(path), "%s\\%s" % (hive, path))

    def test_started_from_its_start_menu_entry(self):
        self.install(self.msi)
        shortcuts = self.shortcuts()
        self.assertEqual(1, len(shortcuts), shortcuts)
        starter = self.desk.spawn("start", [winedesk.loader(), "start", "/unix", shortcuts[0]],
                                  env=dict(self.desk.env, CORVANA_APP_RUN=self.desk.root +
                                           "/shortcut"))
        err = os.path.join(self.desk.root, "logs", "shortcut.err")
        open(err, "w").close()
        app = ShortcutApp(self.desk, starter, err, self.desk.root + "/shortcut").ready()
        v = app.view()
        self.assertShows(v, time="00:00:00", caption="RUN", top=False, mute=False,
                         what="started from the Start menu")
        with open("/proc/%d/cmdline" % app.pid, "rb") as f:
            command = f.read().replace(b"\0", b" ").decode(errors="replace")
        self.assertIn("C:\\Program Files\\%s\\corvana-timer.exe" % APP, command,
                      "the program the shortcut started")
        self.assertEqual(TITLE, v.data["title"])

    def test_console_companion_answers_at_a_prompt_in_its_folder(self):
        self.install(self.msi)
        prompt = wineprompt.Prompt(self.desk, self.folder())
        self.addCleanup(prompt.close)
        self.assertEqual("corvana-timer %s\n" % self.version,
                         prompt.type("corvana-timer --version"), "corvana-timer --version")
        self.assertEqual("0\n", prompt.type("echo %ERRORLEVEL%"))
        self.assertEqual("", prompt.type("corvana-timer --bogus >NUL 2>&1"))
        self.assertEqual("2\n", prompt.type("echo %ERRORLEVEL%"), "after an unknown option")

    def test_upgrade_replaces_an_older_version(self):
        older = msipackage.build_variant(self.work, "0.9.0", extra="CHANGES-0.9.txt")
        self.install(older)
        self.assertEqual(["CHANGES-0.9.txt", "LICENSE.txt", "corvana-timer.com",
                          "corvana-timer.exe"],
                         self.installed_files(), "the older version's files")
        self.assertOneEntry("0.9.0", "the older version")

        self.install(self.msi)
        self.assertEqual(["LICENSE.txt", "corvana-timer.com", "corvana-timer.exe"],
                         self.installed_files(), "after the upgrade: the new version's files only")
        code, _ = self.assertOneEntry(self.version, "after the upgrade")
        self.assertEqual(self.props["ProductCode"], code)
        self.assertEqual(1, len(self.shortcuts()), "one Start-menu entry after the upgrade, saw %s"
                         % self.shortcuts())
        reg = msipackage.read_registry(self.desk, "HKLM")
        old_code = msipackage.properties(older)["ProductCode"]
        self.assertEqual([], reg.mentions([old_code, msipackage.packed(old_code)]),
                         "nothing of the older version in the registry")

    def test_downgrade_refused(self):
        newer = msipackage.build_variant(self.work, "9.0.0", extra="CHANGES-9.0.txt")
        self.install(newer)
        before = self.installed_files()

        rc, log = self.msiexec("/i", windows_path(self.msi))
        self.assertNotEqual(0, rc, "installing %s over 9.0.0 must fail" % self.version)
        # The refusal is the launch condition that a newer version fails, with
        # its message. (Wine 8 logs neither the message nor the condition.)
        refusal = msipackage.table(self.msi, "LaunchCondition").get("NOT WIX_DOWNGRADE_DETECTED")
        self.assertEqual("A newer version of %s is already installed. To install version %s, "
                         "uninstall the newer one first." % (APP, self.version), refusal)
        self.assertRegex(log, r"WIX_DOWNGRADE_DETECTED = \{", "9.0.0 found as the newer version")
        self.assertNotIn("InstallFiles", log, "stopped before any change")
        self.assertEqual(before, self.installed_files(), "9.0.0's files, untouched")
        self.assertOneEntry("9.0.0", "after the refused downgrade")

    def test_uninstall_leaves_nothing(self):
        drive = os.path.join(self.prefix, "drive_c")
        files_before = tree(drive)
        self.install(self.msi)
        code = self.props["ProductCode"]
        self.assertOneEntry(self.version, "installed")

        # As Apps does it: by the product code in the entry's UninstallString.
        rc, log = self.msiexec("/x", code)
        self.assertEqual(0, rc, "msiexec /x: the log ends %s" % log[-1500:])
        self.assertIsNone(self.installed_files(), r"C:\Program Files\%s is gone" % APP)
        self.assertEqual([], self.shortcuts(), "the Start-menu entry is gone")
        left = tree(drive) - files_before
        # Windows Installer's own cache, which every Windows has, made here by the first package.
        if "windows/Installer" in left and not os.listdir(os.path.join(drive, "windows",
                                                                         "Installer")):
            left.remove("windows/Installer")
        self.assertEqual(set(), left, "files and folders left on drive C: by the installation")
        names = [APP, VENDOR, "corvana-timer", self.props["UpgradeCode"],
                 msipackage.packed(self.props["UpgradeCode"]), code, msipackage.packed(code)]
        for hive in ("HKLM", "HKCU"):
            reg = msipackage.read_registry(self.desk, hive)
            self.assertEqual([], reg.mentions(names), "%s after the uninstall" % hive)
            if hive == "HKLM":
                self.assertEqual({"64-bit": {}, "32-bit": {}}, self.entries(reg))

    def test_failed_upgrade_is_reported_and_leaves_no_new_version(self):
        older = msipackage.build_variant(self.work, "0.9.0")
        self.install(older)
        broken = msipackage.failing(self.msi, os.path.join(self.work, "failing.msi"))
        rc, log = self.msiexec("/i", windows_path(broken))
        self.assertNotEqual(0, rc, "a failed installation reports it")
        self.assertRegex(log, r"Action start [0-9:]+: FailOnPurpose\.",
                         "the failure comes after the rest of the installation")
        views = self.entries()
        self.assertEqual([], [c for c, v in views["64-bit"].items()
                              if v.get("DisplayVersion") == self.version],
                         "no entry for the version that failed")

    @unittest.expectedFailure
    def test_failed_upgrade_keeps_the_older_version(self):
        """Windows Installer rolls the removal of the older version back with
        the rest of a failed installation (it is part of the same transaction).
        Wine 8's msi runs that removal at once and has nothing to roll it back
        with, so here the older version is gone."""
        older = msipackage.build_variant(self.work, "0.9.0", extra="CHANGES-0.9.txt")
        self.install(older)
        files = self.installed_files()
        broken = msipackage.failing(self.msi, os.path.join(self.work, "failing.msi"))
        rc, _ = self.msiexec("/i", windows_path(broken))
        self.assertNotEqual(0, rc)
        self.assertEqual(files, self.installed_files(), "the older version's files")
        self.assertOneEntry("0.9.0", "after the failed upgrade")

    def unix_path(self, windows):
        drive, rest = windows[0].lower(), windows[2:].replace("\\", "/").lstrip("/")
        return os.path.join(self.prefix, "drive_" + drive, rest)


def windows_path(path):
    """A file of this machine as Wine's programs name it (drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def tree(top):
    """Every file and folder below top, as paths relative to it."""
    found = set()
    for root, dirs, files in os.walk(top):
        rel = os.path.relpath(root, top)
        found.update(os.path.normpath(os.path.join(rel, n)) for n in dirs + files)
    return found


if __name__ == "__main__":
    unittest.main()
