# SPDX-License-Identifier: MIT
"""The Windows Installer package under test, other versions of it, and the
registry as a Wine prefix has it.

The build leaves the package (CORVANA_MSI) and the folder wixl built it in
(CORVANA_MSI_STAGE: its WiX source and the files it names). Other versions
are built from that same source with wixl, changed only where a test says:

    older = build_variant(tmp, "0.9.0", extra="CHANGES-0.9.txt")

so an upgrade or a downgrade meets the package as it ships, not a copy
written for the test."""

import codecs
import os
import re
import shutil
import uuid
import xml.etree.ElementTree as ET

from harness.desktop import checked_run

WIX_NS = "http://schemas.microsoft.com/wix/2006/wi"
ET.register_namespace("", WIX_NS)

UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
UNINSTALL_32 = r"Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall"
PRODUCTS = r"Software\Classes\Installer\Products"


def path_from(name):
    path = os.environ.get(name)
    if not path or not os.path.exists(path):
        raise RuntimeError("%s must name what the Windows build made, got %r" % (name, path))
    return path


def package():
    """The .msi the build made."""
    return path_from("CORVANA_MSI")


def tool(name):
    found = shutil.which(name)
    if not found:
        raise RuntimeError("%s is not installed: run scripts/deps.sh windows" % name)
    return found


def table(msi, name):
    """A table of the package as {first column: the second}."""
    out = checked_run([tool("msiinfo"), "export", msi, name], 60)
    rows = {}
    # Column names, their types and the table's keys come first.
    for line in out.splitlines()[3:]:
        key, _, value = line.partition("\t")
        rows[key] = value.split("\t")[0]
    return rows


def properties(msi):
    return table(msi, "Property")


def packed(code):
    """A product code as Windows Installer's own registry keys spell it."""
    h = code.strip("{}").replace("-", "")
    return (h[7::-1] + h[11:7:-1] + h[15:11:-1] +
            "".join(h[i + 1] + h[i] for i in range(16, 32, 2))).upper()


def _wix(tag):
    return "{%s}%s" % (WIX_NS, tag)


def build_variant(workdir, version, extra=None):
    """The shipped package's source built as another version; returns the .msi.

    extra: the name of one more file installed beside the program, as a
    version might have that a later one no longer has."""
    stage = path_from("CORVANA_MSI_STAGE")
    work = os.path.join(workdir, "msi-" + version)
    shutil.copytree(stage, work)
    source = os.path.join(work, "corvana-timer.wxs")
    tree = ET.parse(source)
    product = tree.getroot().find(_wix("Product"))
    product.set("Version", version)
    # Another version is another product.
    product.set("Id", str(uuid.uuid5(uuid.UUID(product.get("UpgradeCode")), version)).upper())
    if extra:
        with open(os.path.join(work, extra), "w") as f:
            f.write("Only in version %s.\r\n" % version)
        folder = product.find(".//" + _wix("Directory") + "[@Id='INSTALLDIR']")
        component = ET.SubElement(folder, _wix("Component"),
                                  {"Id": "Extra", "Guid": "*", "Win64": "yes"})
        ET.SubElement(component, _wix("File"),
                      {"Id": "extra", "Name": extra, "Source": extra, "KeyPath": "yes"})
        ET.SubElement(product.find(_wix("Feature")), _wix("ComponentRef"), {"Id": "Extra"})
    tree.write(source, encoding="utf-8", xml_declaration=True)
    msi = os.path.join(workdir, "corvana-timer-%s.msi" % version)
    checked_run([tool("wixl"), "-a", "x64", "-o", msi, "corvana-timer.wxs"], 120, cwd=work)
    return msi


FAILURE = "Stopped on purpose before the installation ends"


def failing(msi, out):
    """A copy of the package that fails just before the end of its installation,
    after the old version's removal and the new files: an error action (type
    19), which wixl cannot write, added to its tables."""
    shutil.copy(msi, out)
    checked_run([tool("msibuild"), out,
                 "-q", "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) "
                       "VALUES ('FailOnPurpose', 19, '', '%s')" % FAILURE,
                 "-q", "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) "
                       "VALUES ('FailOnPurpose', 6590)"], 60)
    return out


# --------------------------------------------------------------------------
# The registry, from `reg export` (regedit's format, UTF-16).


class Registry:
    """One export of a hive: {key path below the hive, lower case: {value name: value}}."""

    def __init__(self, text):
        self.keys = {}
        self.names = {}
        current = None
        lines = iter(text.splitlines())
        for line in lines:
            while line.endswith("\\") and not line.startswith("["):
                line = line[:-1] + next(lines, "").lstrip()
            if line.startswith("[") and line.endswith("]"):
                full = line[1:-1]
                path = full.split("\\", 1)[1] if "\\" in full else ""
                current = self.keys.setdefault(path.lower(), {})
                self.names[path.lower()] = path
            elif current is not None and (line.startswith('"') or line.startswith("@=")):
                name, value = _value(line)
                current[name] = value

    def key(self, path):
        return self.keys.get(path.lower())

    def subkeys(self, path):
        prefix = path.lower() + "\\"
        return sorted({self.names[k][len(prefix):].split("\\")[0] for k in self.keys
                       if k.startswith(prefix)})

    def mentions(self, words):
        """Keys and values that name any of the words (case-insensitive)."""
        words = [w.lower() for w in words]
        found = []
        for k, values in self.keys.items():
            if any(w in k for w in words):
                found.append(self.names[k])
            for name, value in values.items():
                if any(w in ("%s=%s" % (name, value)).lower() for w in words):
                    found.append("%s: %s=%r" % (self.names[k], name, value))
        return found


_STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


def _unescape(s):
    return re.sub(r"\\(.)", r"\1", s)


def _value(line):
    if line.startswith("@="):
        name, rest = "", line[2:]
    else:
        m = _STRING.match(line)
        name, rest = _unescape(m.group(1)), line[m.end() + 1:]
    if rest.startswith('"'):
        return name, _unescape(rest[1:-1])
    if rest.startswith("dword:"):
        return name, int(rest[6:], 16)
    m = re.match(r"hex(?:\((\w+)\))?:(.*)", rest)
    if m:
        data = bytes(int(b, 16) for b in m.group(2).split(",") if b)
        if m.group(1) in ("2", "7"):
            return name, data.decode("utf-16-le").rstrip("\0")
        return name, data
    return name, rest


def read_registry(desk, hive):
    """Exports a hive of the desktop's prefix (HKLM or HKCU) and reads it."""
    windows = r"C:\corvana-%s.reg" % hive
    path = os.path.join(desk.env["WINEPREFIX"], "drive_c", "corvana-%s.reg" % hive)
    desk.wine("reg", "export", hive, windows, "/y", timeout=120)
    with open(path, "rb") as f:
        raw = f.read()
    os.unlink(path)
    encoding = "utf-16" if raw.startswith(codecs.BOM_UTF16_LE) else "utf-8"
    return Registry(raw.decode(encoding))
