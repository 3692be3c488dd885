# SPDX-License-Identifier: MIT
"""The real program on Debian's Wayland compositors, run headless.

What is read: sway's own view of its windows (swaymsg -t get_tree: urgent,
size), the program's stderr and exit status, and XWayland's pixels of the
window. Keys reach a native Wayland window through the virtual keyboard
protocol (tests/wayland/wlkeys), which sway offers.
"""

import glob
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness.program import sanitizer_env
from harness.waylandsession import Compositor, HarnessError, unavailable, wait_for
from harness.xsession import checked_run, wait_until

TIMER = os.environ.get("CORVANA_TIMER", "")
APP_ID = "org.corvana.Timer"
TITLE = "Corvana Timer"
# evdev key codes
KEY_2, KEY_ENTER, KEY_TAB, KEY_SPACE, KEY_LEFTSHIFT = 3, 28, 15, 57, 42
FAKE_SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop",
                            "fake_notifications.py")
# Qt's last words when the display goes, on Wayland and on X11 (XWayland).
WAYLAND_BROKE = re.compile(r"The Wayland connection broke\. Did the Wayland compositor die\?")
X_BROKE = re.compile(r"The X11 connection broke")
TOP_NOTE = ("X display \"%s\" cannot be opened (Authorization required, but no authorization "
            "protocol specified: XAUTHORITY is not set), so the timer runs on Wayland, where TOP "
            "cannot keep it above other windows")


def skip_without(kind):
    why = unavailable(kind)
    return unittest.skipIf(why, why)


def launch(comp, env=None):
    full = dict(comp.env, **sanitizer_env(on_x="DISPLAY" in comp.env))
    full.update(env or {})
    return comp.spawn("corvana-timer", [TIMER], env=full)


def timer_view(comp):
    return next((v for v in comp.views() if v["app_id"] == APP_ID or v["name"] == TITLE), None)


@skip_without("sway")
class SwayNative(unittest.TestCase):
    """sway without XWayland: the program runs on Wayland itself."""

    def test_alarm_asks_for_attention_each_time(self):
        with Compositor("sway", accessibility=True) as comp:
            app = launch(comp)
            view = wait_for(lambda: timer_view(comp), 20, "timer window on sway")
            self.assertEqual(view["shell"], "xdg_shell")
            self.assertTrue(view["focused"], view)
            # TOP says where it can do nothing, after its caption.
            description = wait_for(
                lambda: comp.accessible_description(app.pid, "check box", "Always on top"), 20,
                "TOP read through AT-SPI")
            self.assertTrue(description.startswith(
                "TOP. On Wayland the timer cannot keep its window above the others"), description)
            for run in (1, 2):
                # A two-second run, then the user turns to another workspace.
                # (The first key of a new virtual keyboard only brings its
                # keymap over: a Shift goes first.)
                if run == 1:
                    comp.keys(KEY_LEFTSHIFT, KEY_2, KEY_ENTER)
                else:
                    comp.keys(KEY_LEFTSHIFT, KEY_ENTER)
                comp.swaymsg("workspace", "2")
                self.assertFalse(timer_view(comp)["urgent"], "urgent before the alarm")
                wait_for(lambda: timer_view(comp)["urgent"], 15,
                         "urgent timer window at alarm %d" % run)
                # Back at the window: sway clears the mark as it takes the focus;
                # the alarm's start put the focus on STP, which Space presses.
                comp.swaymsg("workspace", "1")
                wait_for(lambda: not timer_view(comp)["urgent"], 10,
                         "mark cleared on the focus, alarm %d" % run)
                comp.keys(KEY_LEFTSHIFT, KEY_SPACE)


@skip_without("sway")
class SwayXWayland(unittest.TestCase):
    """sway with XWayland: the program runs on X11, in a window sway makes 50 px high."""

    def test_controls_centred_in_the_height_sway_imposes(self):
        with Compositor("sway", xwayland=True) as comp:
            launch(comp)
            view = wait_for(lambda: timer_view(comp), 20, "timer window on sway")
            self.assertEqual(view["shell"], "xwayland")
            shot = os.path.join(comp.root, "timer.png")

            def shot_of_window():
                wid = comp.run(["xdotool", "search", "--name", "^Corvana Timer$"]).split()
                if not wid:
                    return None
                geometry = comp.run(["xdotool", "getwindowgeometry", wid[0]])
                if "280x50" not in geometry:
                    return None
                comp.run(["import", "-window", wid[0], shot])
                return rows_with_ink(shot)
            rows = wait_for(shot_of_window, 20, "a 280x50 timer window")
            top, bottom = rows[0], 50 - 1 - rows[-1]
            # sway's 10 px more must be split evenly: each side gets at least
            # half of them on top of the form's own margin (2 or 3 px above the
            # controls, by whether TOP's focus mark shows, and 5 below).
            self.assertGreaterEqual(min(top, bottom), 5,
                                    "blank rows above the controls %d, below %d" % (top, bottom))


def rows_with_ink(png):
    """Rows of an image that hold a pixel far from the first pixel's colour."""
    out = checked_run(["convert", png, "-depth", "8", "txt:-"], 60).splitlines()[1:]
    background = None
    rows = set()
    for line in out:
        coords, _, rest = line.partition(":")
        x, y = (int(n) for n in coords.split(","))
        rgb = [int(v) for v in rest.split("(")[1].split(")")[0].split(",")[:3]]
        if background is None:
            background = rgb
        if sum(abs(a - b) for a, b in zip(rgb, background)) > 150:
            rows.add(y)
    return sorted(rows)


class FakeService:
    """tests/desktop/fake_notifications.py on the compositor's session bus."""

    def __init__(self, comp):
        self.path = os.path.join(comp.root, "logs", "fake-notifications.out")
        self.proc = comp.spawn("fake-notifications", ["/usr/bin/python3", FAKE_SERVICE, "actions",
                                                      "body"], stdout=open(self.path, "wb"),
                               stdin=subprocess.PIPE)
        wait_for(lambda: {"ready": True} in self.records(), 10,
                 "fake notification service on the bus")

    def records(self):
        with open(self.path) as f:
            return [json.loads(line) for line in f if line.strip()]

    def calls(self, method):
        return [r for r in self.records() if r.get("method") == method]


class DisplayGoes(unittest.TestCase):
    """The compositor killed during the alarm, natively on Wayland and through
    XWayland: the program ends with status 1 and Qt's line, as before, and first
    closes its notification on the service that outlives the display."""

    def test_compositor_killed_closes_the_notification(self):
        rows = [
            ("weston", "weston", False, WAYLAND_BROKE),
            ("sway", "sway", False, WAYLAND_BROKE),
            ("weston's XWayland", "weston", True, X_BROKE),
            ("sway's XWayland", "sway", True, X_BROKE),
        ]
        for what, kind, xwayland, last_words in rows:
            with self.subTest(what):
                if unavailable(kind):
                    self.skipTest(unavailable(kind))
                with Compositor(kind, xwayland=xwayland, accessibility=True) as comp:
                    service = FakeService(comp)
                    # Started counting two seconds.
                    app = comp.spawn("corvana-timer", [TIMER, "2"])
                    wait_for(lambda: service.calls("Notify"), 20, "%s: the alarm's notification"
                             % what)
                    n = service.calls("Notify")[0]["id"]
                    os.killpg(comp.procs[0][1].pid, signal.SIGKILL)
                    try:
                        code = app.wait(10)
                    except subprocess.TimeoutExpired:
                        code = None
                    lines = comp.log("corvana-timer").splitlines()
                    self.assertEqual(1, code, "%s: expected exit status 1, saw %s; stderr %s"
                                     % (what, code, lines))
                    said = [line for line in lines if last_words.search(line)]
                    self.assertTrue(said, "%s: expected Qt's line, saw %s" % (what, lines))
                    # Closed before the end; the service prints as it takes a call.
                    self.assertTrue(wait_until(lambda: service.calls("CloseNotification"), 1),
                                    "%s: expected the notification closed as the program ended"
                                    % what)
                    self.assertEqual([n], [c["id"] for c in service.calls("CloseNotification")],
                                     what)


@skip_without("mutter")
class MutterXAuthority(unittest.TestCase):
    """mutter's Wayland session: its XWayland refuses clients without its cookie."""

    def test_missing_xauthority_is_said_in_one_line(self):
        with Compositor("mutter") as comp:
            env = dict(comp.env, XDG_SESSION_TYPE="wayland")
            env.pop("XAUTHORITY", None)
            app = launch(comp, env)
            want = "corvana-timer: " + TOP_NOTE % comp.display
            log = wait_for(lambda: comp.log("corvana-timer").strip(), 20, "a word on stderr")
            # It goes on running, on Wayland.
            self.assertIsNone(app.poll(), log)
            self.assertEqual(log.splitlines(), [want])


@skip_without("weston")
@unittest.skipIf(os.getuid() != 0, "hiding Qt's Wayland plugin needs a mount namespace (root)")
class MissingWaylandPlugin(unittest.TestCase):
    """weston without XWayland, on a machine without qt6-wayland."""

    def test_says_which_package_and_exits_1(self):
        plugins = glob.glob("/usr/lib/*/qt6/plugins/platforms")
        if not plugins or not glob.glob(plugins[0] + "/libqwayland-*"):
            self.skipTest("Qt's Wayland plugin is not installed to be hidden")
        rows = [
            ("Wayland found by itself", {}, ""),
            ("Wayland chosen", {"QT_QPA_PLATFORM": "wayland"}, ""),
        ]
        propagation = private_mount_namespace()
        if propagation is None:
            self.skipTest("no mount namespace of its own can be made here to hide the plugin in")
        with Compositor("weston") as comp, tempfile.TemporaryDirectory() as copy:
            # The platform plugins less Wayland's, over Qt's folder in a
            # mount namespace of the program's own.
            for plugin in glob.glob(plugins[0] + "/*"):
                if not os.path.basename(plugin).startswith("libqwayland"):
                    shutil.copy(plugin, copy)
            for tag, extra, x in rows:
                with self.subTest(tag):
                    r = subprocess.run(
                        ["unshare", "--mount", "--propagation", propagation, "sh", "-c",
                         'mount --bind "$0" "$1" && exec "$2"', copy, plugins[0], TIMER],
                        env=dict(comp.env, **extra), capture_output=True, text=True,
                        timeout=30)
                    want = ("corvana-timer: cannot open a display: %sQt's Wayland platform "
                            "plugin is missing (install the package qt6-wayland)\n" % x)
                    self.assertEqual((r.returncode, r.stderr), (1, want))


def private_mount_namespace():
    """The propagation that gives unshare a mount namespace whose mounts stay in it.

    A chroot's root is no mount point, so its propagation cannot be made
    private; there the namespace keeps what it has, which will do where no
    mount is shared with the system's (a chroot inside a private namespace)."""
    for propagation in ("private", "unchanged"):
        if subprocess.run(["unshare", "--mount", "--propagation", propagation, "true"],
                          capture_output=True).returncode != 0:
            continue
        if propagation == "unchanged":
            with open("/proc/self/mountinfo") as f:
                if " shared:" in f.read():
                    return None
        return propagation
    return None


if __name__ == "__main__":
    try:
        unittest.main()
    except HarnessError as e:
        raise SystemExit(str(e))
