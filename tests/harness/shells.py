# SPDX-License-Identifier: MIT
"""Real desktop shells on a private desktop, as users of those desktops have
them: GNOME Shell 43 (headless Wayland with XWayland, or on Xvfb) and Plasma
5.27 (KWin with kded5 and plasmashell on Xvfb, or kwin_wayland with XWayland).
The shell is the notification service, so the alarm's notification is the
shell's own popup.

    with GnomeShell(wayland=True) as desk:
        app = desk.launch()
        desk.click(x, y)              # real input, through the shell

Both are Desktops (harness.desktop): the program runs on their X display
(XWayland's on Wayland) and is read as on any other. What is there to drive
each shell:

- GNOME Shell: `eval(js)` runs JavaScript in the shell (a small extension of
  the session's own lets org.gnome.Shell.Eval answer, as GNOME 43 has no
  unsafe mode flag) and returns its value; `click`, `key` and `type_text` give
  real input through Clutter's virtual devices; `banners()` lists what the
  message tray shows.
- Plasma: `kwin_script(js)` runs a KWin script and returns what it printed;
  `qdbus(...)` calls the session's services; on X11 `click` and `key` go
  through xdotool, on Wayland through KWin's fake input (`fakeinput`).

Each runs without systemd: a private bus stands in for the system bus (GNOME
Shell asks logind there where it finds a booted systemd, and gives up without
it), and what needs a seat or a GPU is not asked for. `unavailable(kind)` says
why one cannot run here, for a test to skip with."""

import json
import os
import re
import shutil
import subprocess
import time

from .desktop import Desktop
from .program import program
from .xsession import HarnessError, wait_until

# The program's desktop entry, as a package installs it.
DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res",
                             "org.corvana.Timer.desktop")

GNOME_MODE = "corvana-tests"
EVAL_EXTENSION = "corvana-eval@corvana.org"

SYSTEM_BUS_CONF = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
"""

TOOLS = {
    "gnome-wayland": ["gnome-shell", "gjs", "Xwayland"],
    "gnome-x11": ["gnome-shell", "gjs", "Xvfb"],
    "plasma-x11": ["kwin_x11", "kded5", "plasmashell", "qdbus", "Xvfb", "xdotool"],
    "plasma-wayland": ["kwin_wayland", "kded5", "plasmashell", "qdbus", "Xwayland"],
}


def unavailable(kind):
    """Why the shell `kind` (a key of TOOLS) cannot run here, or None."""
    missing = [t for t in TOOLS[kind] if not shutil.which(t)]
    if missing:
        return "%s not installed: run scripts/deps.sh shells" % ", ".join(missing)
    return None


class ShellDesktop(Desktop):
    """What both shells share: the session's folders, a private system bus, and
    the shell's X display once it is up."""

    kind = ""

    def __init__(self, sound=False, width=1280, height=800):
        super().__init__(sound=sound, width=width, height=height, wm=self.kind)

    def _check(self):
        why = unavailable(self.kind)
        if why:
            raise HarnessError(why)

    def _start(self):
        self.env = self._session_env()
        self._start_system_bus()
        self._start_shell()
        self._start_atspi()
        if self.sound:
            self.start_sound()
        self.probe.start()

    def _start_system_bus(self):
        path = os.path.join(self.root, "system_bus")
        conf = os.path.join(self.root, "system.conf")
        with open(conf, "w") as f:
            f.write(SYSTEM_BUS_CONF % path)
        self.spawn("system-bus", ["dbus-daemon", "--config-file=" + conf, "--nofork",
                                  "--nopidfile"])
        if not wait_until(lambda: os.path.exists(path), 10):
            raise HarnessError("the private system bus did not come up")
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + path

    def log(self, name):
        """What a process of the session wrote on stderr."""
        logs = os.path.join(self.root, "logs")
        out = []
        for n in sorted(os.listdir(logs)):
            if n.startswith(name + "-") and n.endswith(".err"):
                with open(os.path.join(logs, n), errors="replace") as f:
                    out.append(f.read())
        return "".join(out)

    def _wait_wm(self, what):
        if not wait_until(lambda: "window id" in self.x(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False), 30):
            raise HarnessError("%s did not manage the X display: %s" % (what, self.log(what)[-2000:]))

    def _wait_name(self, name, timeout=30):
        def owned():
            out = self.x(["dbus-send", "--session", "--print-reply",
                          "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.NameHasOwner", "string:" + name], check=False)
            return "boolean true" in out
        return wait_until(owned, timeout, 0.1)

    def _xwayland_from_log(self, what, pattern):
        """XWayland's display, named in the compositor's log once it listens."""
        m = wait_until(lambda: re.search(pattern, self.log(what)), 30, 0.1)
        if not m:
            raise HarnessError("%s started no XWayland: %s" % (what, self.log(what)[-2000:]))
        self.display = ":" + m.group(1)
        self.env["DISPLAY"] = self.display


class GnomeShell(ShellDesktop):
    prefix = "corvana-gnome-"

    # more_monitors: on Wayland, the sizes ("WxH") of further monitors, which
    # GNOME lays out right of the first, the primary one.
    def __init__(self, wayland=True, sound=False, width=1280, height=800, more_monitors=()):
        self.kind = "gnome-wayland" if wayland else "gnome-x11"
        self.wayland = wayland
        self.more_monitors = list(more_monitors)
        if self.more_monitors and not wayland:
            raise HarnessError("GNOME Shell on X11 takes its monitors from the X server")
        super().__init__(sound=sound, width=width, height=height)
        # XWayland's root shows none of the windows.
        self.rootless = wayland
        self._pointer = False

    def _write_mode(self):
        """The user's session with the extension that lets Eval answer: a session
        mode in a data folder of the session's own, the extension in its home."""
        share = self._dir("share")
        modes = os.path.join(share, "gnome-shell", "modes")
        os.makedirs(modes, exist_ok=True)
        with open(os.path.join(modes, GNOME_MODE + ".json"), "w") as f:
            json.dump({"parentMode": "user", "enabledExtensions": [EVAL_EXTENSION],
                       "showWelcomeDialog": False}, f)
        ext = os.path.join(self.env["XDG_DATA_HOME"], "gnome-shell", "extensions", EVAL_EXTENSION)
        os.makedirs(ext, exist_ok=True)
        with open(os.path.join(ext, "metadata.json"), "w") as f:
            json.dump({"uuid": EVAL_EXTENSION, "name": "Eval for the tests",
                       "description": "Lets the tests call org.gnome.Shell.Eval",
                       "shell-version": ["43"]}, f)
        with open(os.path.join(ext, "extension.js"), "w") as f:
            f.write("function init() {}\n"
                    "function enable() { global.context.unsafe_mode = true; }\n"
                    "function disable() { global.context.unsafe_mode = false; }\n")
        self._install_desktop_entry(share)
        self.env["XDG_DATA_DIRS"] = share + ":/usr/local/share:/usr/share"
        # Told once that the screen cannot lock here (no display manager), as if
        # the user had seen it at an earlier login.
        shell_data = os.path.join(self.env["XDG_DATA_HOME"], "gnome-shell")
        open(os.path.join(shell_data, "lock-warning-shown"), "w").close()

    def _install_desktop_entry(self, share):
        """The program installed as a user has it, its desktop entry starting the
        binary under test. Without one the shell stands in an application of its
        own for the window, made anew each time the list of installed applications
        changes (at times on the alarm's notification): a notification that came
        before then holds the one discarded, and a click on it in the message list
        activates nothing."""
        apps = os.path.join(share, "applications")
        os.makedirs(apps, exist_ok=True)
        # Quoted as an Exec line has it, then its backslashes doubled for the key file.
        quoted = '"%s"' % re.sub(r'([\\"`$])', r"\\\1", program())
        quoted = quoted.replace("\\", "\\\\")
        with open(DESKTOP_ENTRY) as f:
            entry = re.sub(r"^Exec=corvana-timer", lambda _: "Exec=" + quoted, f.read(),
                           flags=re.M)
        with open(os.path.join(apps, os.path.basename(DESKTOP_ENTRY)), "w") as f:
            f.write(entry)

    def _start_shell(self):
        self._write_mode()
        if self.wayland:
            self._start_dbus()
            monitors = ["%dx%d" % (self.width, self.height)] + self.more_monitors
            self.spawn("gnome-shell", ["gnome-shell", "--wayland", "--headless",
                                       *[a for m in monitors for a in ("--virtual-monitor", m)],
                                       "--mode=" + GNOME_MODE])
            self._xwayland_from_log("gnome-shell", r"Using public X11 display :(\d+)")
            runtime = self.env["XDG_RUNTIME_DIR"]
            cookie = wait_until(lambda: [n for n in os.listdir(runtime)
                                         if n.startswith(".mutter-Xwaylandauth.")], 20)
            if not cookie:
                raise HarnessError("gnome-shell wrote no XAUTHORITY file")
            self.env["XAUTHORITY"] = os.path.join(runtime, cookie[0])
            self.env["WAYLAND_DISPLAY"] = "wayland-0"
        else:
            self._start_x()
            self._start_dbus()
            self.spawn("gnome-shell", ["gnome-shell", "--x11", "--replace",
                                       "--mode=" + GNOME_MODE])
        if not wait_until(lambda: self._eval_ok(), 60, 0.2):
            raise HarnessError("gnome-shell's Eval did not answer: %s"
                               % self.log("gnome-shell")[-2000:])
        self._wait_wm("gnome-shell")
        if not wait_until(lambda: self.eval("Main.layoutManager._startingUp") is False, 30):
            raise HarnessError("gnome-shell did not finish its start")
        # A session starts in the overview; the user leaves it to work.
        self.eval("Main.overview.hide()")
        if not wait_until(lambda: self.eval(
                "Main.overview.visible || Main.overview.animationInProgress") is False, 10):
            raise HarnessError("gnome-shell's overview did not close")
        # What the shell tells at its start of this session (put in unsafe mode by
        # the extension, run as root) is not the tests' business.
        self.clear_notifications()

    def clear_notifications(self):
        self.eval("Main.messageTray.getSources().forEach(s => s.destroy()); true")
        if not wait_until(lambda: self.banners() == [] and self.queued() == [], 5):
            raise HarnessError("gnome-shell kept notifications: %s %s"
                               % (self.banners(), self.queued()))

    def _eval_ok(self):
        try:
            return self.eval("global.context.unsafe_mode") is True
        except HarnessError:
            return False

    def eval(self, js):
        """Runs JavaScript in the shell; returns its value (what JSON keeps of it)."""
        r = subprocess.run(["dbus-send", "--session", "--print-reply=literal",
                            "--reply-timeout=10000", "--dest=org.gnome.Shell", "/org/gnome/Shell",
                            "org.gnome.Shell.Eval", "string:" + js],
                           env=self.env, capture_output=True, timeout=20)
        out = r.stdout.decode(errors="replace").strip()
        if r.returncode != 0 or not out.startswith("boolean"):
            raise HarnessError("Eval failed: %s" % (r.stderr.decode(errors="replace") or out))
        ok, _, value = out.partition("\n")
        value = value.strip()
        if ok.split()[1] != "true":
            raise HarnessError("Eval threw: %s\nin: %s" % (value, js))
        return json.loads(value) if value else None

    # -- input ------------------------------------------------------------

    _DEVICES = ("if (!global._corvanaPointer) {"
                " const seat = imports.gi.Clutter.get_default_backend().get_default_seat();"
                " global._corvanaPointer = seat.create_virtual_device("
                "imports.gi.Clutter.InputDeviceType.POINTER_DEVICE);"
                " global._corvanaKeyboard = seat.create_virtual_device("
                "imports.gi.Clutter.InputDeviceType.KEYBOARD_DEVICE); }")

    def click(self, x, y, button=1):
        """A click at (x, y) of the screen, as a mouse makes it."""
        self.eval(self._DEVICES + " const p = global._corvanaPointer;"
                  " const now = () => imports.gi.GLib.get_monotonic_time();"
                  " p.notify_absolute_motion(now(), %d, %d);"
                  " p.notify_button(now(), %d, imports.gi.Clutter.ButtonState.PRESSED);"
                  " p.notify_button(now(), %d, imports.gi.Clutter.ButtonState.RELEASED); true"
                  % (x, y, button, button))

    def move_pointer(self, x, y):
        self.eval(self._DEVICES + " global._corvanaPointer.notify_absolute_motion("
                  "imports.gi.GLib.get_monotonic_time(), %d, %d); true" % (x, y))

    def key(self, *keysyms):
        """Presses and releases each key (X keysym names: "Tab", "space", "a")."""
        for name in keysyms:
            self.eval(self._DEVICES + " const k = global._corvanaKeyboard;"
                      " const Clutter = imports.gi.Clutter;"
                      " const sym = Clutter['KEY_%s'];"
                      " if (sym === undefined) throw new Error('no keysym %s');"
                      " const now = () => imports.gi.GLib.get_monotonic_time();"
                      " k.notify_keyval(now(), sym, Clutter.KeyState.PRESSED);"
                      " k.notify_keyval(now(), sym, Clutter.KeyState.RELEASED); true"
                      % (name, name))

    # -- the message tray -------------------------------------------------

    def banners(self):
        """The banner showing now, once it has come in all the way (its buttons then
        where they stay): [{"title", "body", "actions", "rect"}], one at most."""
        return self.eval(
            "(() => { const t = imports.ui.main.messageTray;"
            " const b = t._banner; if (!b || !t._notification) return [];"
            " if (t._notificationState !== imports.ui.messageTray.State.SHOWN) return [];"
            " const [x, y] = b.get_transformed_position();"
            " const [w, h] = b.get_transformed_size();"
            " const buttons = b._buttonBox ? b._buttonBox.get_children().map(c => {"
            "   const [bx, by] = c.get_transformed_position();"
            "   const [bw, bh] = c.get_transformed_size();"
            "   return {label: c.label, rect: [bx, by, bw, bh]}; }) : [];"
            " return [{title: t._notification.title, body: t._notification.bannerBodyText,"
            " actions: buttons, rect: [x, y, w, h]}]; })()")

    def queued(self):
        """The notifications waiting for the banner: [(title, body)]."""
        return [tuple(n) for n in self.eval("imports.ui.main.messageTray._notificationQueue"
                                            ".map(n => [n.title, n.bannerBodyText])")]

    MESSAGE_LIST = "Main.panel.statusArea.dateMenu._messageList._notificationSection._messages"

    def open_message_list(self):
        """Opens the clock's drop-down, which lists the notifications; waits until it
        shows, its entries in the places they stay (it slides open)."""
        self.eval("Main.panel.statusArea.dateMenu.menu.open(); true")
        last = [None]

        def settled():
            now = self.message_list_open() and self.listed()
            still, last[0] = now and now == last[0], now
            return still
        if not wait_until(settled, 5, 0.1):
            raise HarnessError("the clock's drop-down did not open, or lists nothing")

    def message_list_open(self):
        return self.eval("Main.panel.statusArea.dateMenu.menu.isOpen")

    def listed(self):
        """The notifications the drop-down lists: [{"title", "rect"}], where shown."""
        return self.eval(
            "%s.filter(m => m.mapped).map(m => { const [x, y] = m.get_transformed_position();"
            " const [w, h] = m.get_transformed_size();"
            " return {title: m.notification.title, rect: [x, y, w, h]}; })" % self.MESSAGE_LIST)

    def notifications(self):
        """Every notification the tray holds: [(title, body)], source by source."""
        return [tuple(n) for n in self.eval(
            "[].concat(...Main.messageTray.getSources().map(s => s.notifications.map("
            "n => [n.title, n.bannerBodyText])))")]


class Plasma(ShellDesktop):
    prefix = "corvana-plasma-"

    # outputs: kwin_wayland's virtual outputs, side by side, each width x height.
    def __init__(self, wayland=False, sound=False, width=1280, height=800, outputs=1):
        self.kind = "plasma-wayland" if wayland else "plasma-x11"
        self.wayland = wayland
        self.outputs = outputs
        super().__init__(sound=sound, width=width, height=height)
        self.rootless = wayland

    def _plasma_env(self):
        self.env.update({"XDG_CURRENT_DESKTOP": "KDE", "KDE_FULL_SESSION": "true",
                         "KDE_SESSION_VERSION": "5", "DESKTOP_SESSION": "plasma"})

    def _start_shell(self):
        self._plasma_env()
        if self.wayland:
            self._start_dbus()
            self._start_kwin_wayland()
            shell_env = dict(self.env, QT_QPA_PLATFORM="wayland")
        else:
            self._start_x()
            self._start_dbus()
            self.spawn("kwin_x11", ["kwin_x11", "--replace"])
            self._wait_wm("kwin_x11")
            shell_env = dict(self.env, QT_QPA_PLATFORM="xcb")
        # What the bus starts on demand (kactivitymanagerd, which plasmashell
        # needs) runs on the shell's display too.
        self.x(["dbus-update-activation-environment", *(
            "%s=%s" % (k, shell_env[k]) for k in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY",
                                                  "QT_QPA_PLATFORM") if shell_env.get(k))])
        self.spawn("kded5", ["kded5"], env=shell_env)
        self.spawn("plasmashell", ["plasmashell", "--no-respawn"], env=shell_env)
        if not self._wait_name("org.freedesktop.Notifications", 60):
            raise HarnessError("plasmashell did not take the notification service: %s"
                               % self.log("plasmashell")[-2000:])

    def _start_kwin_wayland(self):
        """kwin_wayland on virtual outputs with XWayland. The installed binary
        carries a file capability (cap_sys_resource) that a container may refuse
        to grant: a copy without it runs, and KWin does without. KWin names
        XWayland's display and cookie to the command it starts for the session,
        which writes its environment down."""
        kwin = os.path.join(self.root, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        self._allow_fake_input()
        told = os.path.join(self.root, "kwin-session.env")
        self.spawn("kwin_wayland", [
            kwin, "--virtual", "--xwayland", "--no-lockscreen", "--no-global-shortcuts",
            "--width", str(self.width // self.outputs), "--height", str(self.height),
            "--output-count", str(self.outputs), "--socket", "wayland-corvana",
            "--exit-with-session", "sh -c 'env > \"$0.partial\" && mv \"$0.partial\" "
            "\"$0\" && exec sleep infinity' %s" % told])
        if not wait_until(lambda: os.path.exists(told), 60):
            raise HarnessError("kwin_wayland did not start its session: %s"
                               % self.log("kwin_wayland")[-2000:])
        with open(told) as f:
            session = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            if not session.get(name):
                raise HarnessError("kwin_wayland's session has no %s" % name)
            self.env[name] = session[name]
        if session.get("XAUTHORITY"):
            self.env["XAUTHORITY"] = session["XAUTHORITY"]
        self.display = self.env["DISPLAY"]
        self._wait_wm("kwin_wayland")

    def _allow_fake_input(self):
        """KWin finds the programs it lets use fake input by their desktop files:
        one for the helper, in a data folder of the session's own."""
        helper = os.environ.get("CORVANA_KWINFAKE")
        if not helper or not os.access(helper, os.X_OK):
            return
        self.fake_input = os.path.realpath(helper)
        apps = os.path.join(self._dir("share"), "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "org.corvana.TestInput.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test input\nNoDisplay=true\n"
                    "Exec=\"%s\"\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n"
                    % self.fake_input)
        self.env["XDG_DATA_DIRS"] = (os.path.join(self.root, "share") +
                                     ":/usr/local/share:/usr/share")

    def qdbus(self, *args, check=True):
        return self.x(["qdbus", *args], check=check).strip()

    def kwin_script(self, js, timeout=10):
        """Runs JavaScript as a KWin script (its `workspace` holds the windows: a
        window's keepAbove, caption, frameGeometry...); returns the value of the
        script's last expression as JSON keeps it. KWin prints what a script tells
        it on its stderr, where the value is read back."""
        self._scripts = getattr(self, "_scripts", 0) + 1
        mark = "corvana-script-%d:" % self._scripts
        path = os.path.join(self.root, "kwin-script-%d.js" % self._scripts)
        with open(path, "w") as f:
            f.write("print(%s + JSON.stringify((function () { return eval(%s); })()));\n"
                    % (json.dumps(mark), json.dumps(js)))
        kwin = "kwin_wayland" if self.wayland else "kwin_x11"
        number = self.qdbus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.loadScript",
                            path, "corvana-%d" % self._scripts)
        if not number.isdigit():
            raise HarnessError("KWin did not load the script: %s" % number)
        for obj in ("/Scripting/Script%s" % number, "/%s" % number):
            if self.qdbus("org.kde.KWin", obj, "org.kde.kwin.Script.run", check=False) == "":
                break
        found = wait_until(lambda: re.search(re.escape(mark) + r"(.*)", self.log(kwin)), timeout)
        self.qdbus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.unloadScript",
                   "corvana-%d" % self._scripts, check=False)
        if not found:
            raise HarnessError("the KWin script told nothing: %s" % self.log(kwin)[-1000:])
        return json.loads(found.group(1))

    # -- input ------------------------------------------------------------

    # evdev key codes of the keys the tests type on Wayland, by X keysym name.
    EVDEV = dict({c: n for n, c in enumerate("1234567890", 2)},
                 **{c: n for row, first in (("qwertyuiop", 16), ("asdfghjkl", 30),
                                            ("zxcvbnm", 44)) for n, c in enumerate(row, first)},
                 Tab=15, space=57, Return=28, Escape=1)

    def _fake(self, *args):
        helper = getattr(self, "fake_input", None)
        if not helper:
            raise HarnessError("CORVANA_KWINFAKE must name the fake input helper to give "
                               "input on kwin_wayland")
        self.x([helper, *args])

    def click(self, x, y, button=1):
        """A left click at (x, y) of the screen; the pointer then rests at the right edge."""
        if self.wayland:
            self._fake("click", str(x), str(y))
            self._fake("move", str(self.width - 1), str(self.height // 2))
            return
        self.x(["xdotool", "mousemove", str(x), str(y), "click", str(button),
                "mousemove", str(self.width - 1), str(self.height // 2)])

    def key(self, *keysyms):
        if self.wayland:
            self._fake("key", *(str(self.EVDEV[k]) for k in keysyms))
            return
        self.x(["xdotool", "key", "--delay", "40", *keysyms])

    # -- the notifications' popups ----------------------------------------

    def popups(self):
        """plasmashell's notification popups on screen: [(window, (x, y, w, h))], the
        window an X window id on X11, KWin's name for it on Wayland."""
        if self.wayland:
            return [(w, tuple(g)) for w, g in self.kwin_script(
                "workspace.clientList().filter(c => c.notification || c.criticalNotification)"
                ".map(c => [c.internalId.toString(), [c.frameGeometry.x, c.frameGeometry.y,"
                " c.frameGeometry.width, c.frameGeometry.height]])")]
        out = self.x(["xdotool", "search", "--onlyvisible", "--class", "^plasmashell$"],
                     check=False)
        found = []
        for w in out.split():
            if "_NET_WM_WINDOW_TYPE_NOTIFICATION" not in self.xprop(int(w), "_NET_WM_WINDOW_TYPE"):
                continue
            try:
                found.append((int(w), self.geometry(int(w))))
            except HarnessError:
                # Closed since it was found: a popup going is no longer shown.
                if int(w) in [int(x) for x in self.x(["xdotool", "search", "--onlyvisible",
                                                      "--class", "^plasmashell$"],
                                                     check=False).split()]:
                    raise
        return found

    # Where a popup's controls are, from its corners, as Plasma 5.27's Breeze draws
    # them: the first action's button at the bottom right, the close button (x) at
    # the top right.
    POPUP_SPOTS = {"Stop": (-27, -20), "close": (-16, 15)}
    POPUP_AT_REST_S = 1.0

    def click_popup(self, what):
        """Clicks a control of the one popup showing: "Stop" or "close"."""
        # plasmashell may place the session's first popup higher and move it down
        # a moment after it shows (a click there hits the body, which is the
        # notification's default action): the click goes where the popup has
        # stayed a while.
        last, since = [None], [0.0]

        def settled():
            now, at = self.popups(), time.monotonic()
            if now != last[0]:
                last[0], since[0] = now, at
            return len(now) == 1 and at - since[0] >= self.POPUP_AT_REST_S
        if not wait_until(settled, 10, 0.1):
            raise HarnessError("expected one notification popup at rest, saw %s" % last[0])
        x, y, w, h = last[0][0][1]
        dx, dy = self.POPUP_SPOTS[what]
        self.click(x + w + dx if dx < 0 else x + dx, y + h + dy if dy < 0 else y + dy)
