# SPDX-License-Identifier: MIT
"""The alarm reaches the user wherever the window is: minimised, on another
workspace, behind a fullscreen window; it asks for attention and tells the
desktop's notification service, and never takes the keyboard focus."""

import contextlib
import json
import os
import re
import signal
import time
import unittest

from harness import scenario
from harness.desktop import PYTHON, Desktop, HarnessError, wait_until

ANNOUNCEMENT = "Time is up"
APP_NAME = "Corvana Timer"
APP_ID = "org.corvana.Timer"
ALL_DESKTOPS = 0xFFFFFFFF
# What a user would wait for the window to come back after the alarm's start.
SHOWN_S = 3.0
# How often the window is brought from another workspace in one test.
WORKSPACE_ROUNDS = scenario.race_rounds(4)


def icon_name():
    """The icon's name the notification carries: only an installed program's theme has it."""
    return APP_ID if any(os.path.exists(os.path.join(d, "icons/hicolor/scalable/apps",
                                                     APP_ID + ".svg"))
                         for d in ("/usr/local/share", "/usr/share")) else ""


def wm_state(desk, window):
    m = re.search(r"window state: (\w+)", desk.x(["xprop", "-id", str(window), "WM_STATE"],
                                                 check=False))
    return m.group(1) if m else ""


def out_of_sight(desk, window):
    """Iconic, or (awesome, which leaves windows of other workspaces Normal) not viewable."""
    return wm_state(desk, window) == "Iconic" or "IsViewable" not in desk.x(
        ["xwininfo", "-id", str(window)], check=False)


def urgent(desk, window):
    """The urgency flag of WM_HINTS and _NET_WM_STATE_DEMANDS_ATTENTION, as a pair."""
    hints = desk.x(["xprop", "-id", str(window), "WM_HINTS"], check=False)
    return ("urgency hint bit is set" in hints,
            "_NET_WM_STATE_DEMANDS_ATTENTION" in desk.atoms(window, "_NET_WM_STATE"))


def desktop_of(desk, window):
    v = desk.xprop(window, "_NET_WM_DESKTOP")
    return int(v) if v.isdigit() else None


def current_desktop(desk):
    v = desk.root_prop("_NET_CURRENT_DESKTOP")
    return int(v) if v.isdigit() else None


class NotificationBus:
    """What goes to and from the notification service on the session bus, as
    dbus-monitor sees it."""

    def __init__(self, desk):
        self.path = os.path.join(desk.root, "logs", "notifications.bus")
        desk.spawn("dbus-monitor", [
            "dbus-monitor", "--session",
            "type='method_call',interface='org.freedesktop.Notifications'",
            "type='method_return'", "type='error'"], stdout=open(self.path, "wb"))
        # It prints the bus's NameLost once it has become a monitor.
        if not wait_until(lambda: "member=NameLost" in self.text(), 10):
            raise HarnessError("dbus-monitor did not start watching the bus")

    def text(self):
        with open(self.path, errors="replace") as f:
            return f.read()

    def messages(self):
        """[(kind, header fields, body)]: kind "method call", "method return", "error"..."""
        out = []
        for block in re.split(r"\n(?=\S)", self.text()):
            header, _, body = block.partition("\n")
            kind = header.split(" time=")[0]
            out.append((kind, dict(re.findall(r"(\w+)=([^\s;]+)", header)), body))
        return out

    def notifications(self):
        """Every Notify call: its arguments, urgency, and the number or error it got back."""
        messages = self.messages()
        found = []
        for kind, head, body in messages:
            if kind != "method call" or head.get("member") != "Notify":
                continue
            args = re.findall(r"^   (string|uint32|int32) (.*)$", body, re.M)
            values = [json.loads(v) if t == "string" else int(v) for t, v in args]
            urgency = re.search(r'string "urgency"\s+variant\s+byte (\d+)', body)
            n = dict(zip(("app", "replaces", "icon", "summary", "body", "expire"), values))
            n["urgency"] = int(urgency.group(1)) if urgency else None
            n["id"] = n["error"] = None
            for k, h, b in messages:
                if h.get("reply_serial") == head["serial"] and h.get("destination") == \
                        head["sender"]:
                    if k == "method return":
                        m = re.search(r"uint32 (\d+)", b)
                        n["id"] = int(m.group(1)) if m else None
                    elif k == "error":
                        n["error"] = h.get("error_name")
            found.append(n)
        return found

    def closed(self):
        """The numbers CloseNotification was called with, in order."""
        return [int(re.search(r"uint32 (\d+)", b).group(1)) for k, h, b in self.messages()
                if k == "method call" and h.get("member") == "CloseNotification"]


# The daemon's colours tell from a screenshot how urgent it took a notification to be.
DUNSTRC = """
[global]
    font = DejaVu Sans 10
    frame_width = 0
    geometry = "300x50-20+20"
[urgency_low]
    background = "#0000ff"
    foreground = "#ffffff"
    timeout = 0
[urgency_normal]
    background = "#0000ff"
    foreground = "#ffffff"
    timeout = 0
[urgency_critical]
    background = "#00ff00"
    foreground = "#000000"
    timeout = 0
"""
CRITICAL = (0, 255, 0)


class Dunst:
    """A notification daemon from Debian on the private desktop, as a light desktop has."""

    def __init__(self, desk):
        self.desk = desk
        conf = os.path.join(desk.root, "dunstrc")
        with open(conf, "w") as f:
            f.write(DUNSTRC)
        desk.spawn("dunst", ["dunst", "-config", conf])
        if not wait_until(lambda: self.displayed() is not None, 10):
            raise HarnessError("dunst did not come up on the session bus")

    def displayed(self):
        """How many notifications show now; None while dunst does not answer."""
        out = self.desk.x(["dunstctl", "count", "displayed"], check=False).strip()
        return int(out) if out.isdigit() else None

    def windows(self):
        """Its windows that are on screen: [(x, y, w, h)]."""
        out = self.desk.x(["xdotool", "search", "--all", "--onlyvisible", "--class", "^Dunst$"],
                          check=False)
        return [self.desk.geometry(int(w)) for w in out.split()]


class FluxboxDesktop(Desktop):
    """The private desktop under fluxbox, which hides windows of other workspaces and
    minimised ones its own way."""

    def _start_wm(self):
        # No wallpaper: fluxbox would report one it cannot set in a window of its own.
        conf = os.path.join(self.env["HOME"], ".fluxbox")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "overlay"), "w") as f:
            f.write("background: none\n")
        self.spawn("fluxbox", ["fluxbox"])
        if not wait_until(lambda: "window id" in self.x(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False), 15):
            raise HarnessError("fluxbox did not come up")


class WhereverTheWindowIs(scenario.DesktopCase):
    """The window out of sight at the alarm's start, on whatever window manager the
    desktop runs."""

    sound = False
    # Whether the window manager marks a window that demands attention once it is in
    # full view (metacity does not: the user sees it).
    marks_shown_window = True

    # -- steps ------------------------------------------------------------

    def count_down_elsewhere(self, app, digits, away, through=None):
        """Starts a countdown, hands the focus to another window and takes the timer
        out of sight with away(app, other); returns the other window once the alarm is on.

        through(app): what happens from then on until the alarm has begun."""
        # Over the timer's place, so that only a timer above it shows in a screenshot;
        # one that takes typing, to show where the keyboard's input goes.
        proc, other, self.typed = self.desk.typing_window()
        self.row_procs.append(proc)
        x, y, _, _ = app.frame()
        self.desk.x(["xdotool", "windowmove", "--sync", str(other), str(x - 20), str(y - 30)])
        self.place = app.geometry()
        # Out of sight its widgets cannot be read: the clock tells the run was still on.
        before = time.monotonic()
        self.start_countdown(app, digits)
        away(app, other)
        late = time.monotonic() - before - int(digits[0])
        self.assertLess(late, 0, "expected the timer out of sight before the end, but that "
                        "took %.1f s past it: make the countdown longer" % late)
        if through:
            through(app)
        # TOP is ticked at the alarm's start, which shows in the window's state even
        # while nothing else of it can be seen.
        started = wait_until(lambda: "_NET_WM_STATE_ABOVE" in app.net_wm_state(),
                             int(digits[0]) + 5)
        self.assertTrue(started, "expected the alarm to tick TOP (_NET_WM_STATE_ABOVE)")
        return other

    def minimise(self, app, other):
        app.activate(other)
        self.desk.x(["xdotool", "windowminimize", "--sync", str(app.window)])
        self.assertTrue(wait_until(lambda: wm_state(self.desk, app.window) == "Iconic", 5),
                        "expected the timer iconified before the end")

    def to_second_workspace(self, app, other):
        """The user goes to workspace 1 with the other window; the timer stays on 0."""
        self.desk.x(["xdotool", "set_desktop_for_window", str(other), "1"])
        self.desk.x(["xdotool", "set_desktop", "1"])
        self.assertTrue(wait_until(lambda: current_desktop(self.desk) == 1, 5),
                        "expected the user on workspace 1")
        app.activate(other)
        self.assertEqual(0, desktop_of(self.desk, app.window),
                         "expected the timer on workspace 0 before the end")

    def assertShownWithoutFocus(self, app, other, what):
        """The window is back on screen, above, and the other window kept the focus."""
        shown = wait_until(lambda: wm_state(self.desk, app.window) == "Normal", SHOWN_S)
        state = app.net_wm_state()
        self.assertTrue(shown, "%s: expected WM_STATE Normal within %.0f s of the alarm, saw "
                        "%s, _NET_WM_STATE %s" % (what, SHOWN_S, wm_state(self.desk, app.window),
                                                  sorted(state)))
        self.assertNotIn("_NET_WM_STATE_HIDDEN", state, what)
        # openbox slides the frame out of the task bar's place back to the window's own.
        placed = wait_until(lambda: app.geometry() == self.place, SHOWN_S)
        self.assertTrue(placed, "%s: expected the window back in its place %s, saw %s"
                        % (what, self.place, app.geometry()))
        self.assertIn("_NET_WM_STATE_ABOVE", state, what)
        # On screen and above the other window, which covers its place: the shot of
        # its place shows the alarm's red. (fluxbox's _NET_CLIENT_LIST_STACKING does not
        # follow its layers, so the stacking is not read.)
        app.wait_colour("red", "%s: the red of the alarm on screen" % what, timeout=4)
        self.assertEqual((other, other), (self.desk.active_window(), self.desk.focus_window()),
                         "%s: expected the other window %#x to keep the focus (active, "
                         "focused), timer %#x" % (what, other, app.window))
        self.assertTypedInto(what)

    def assertTypedInto(self, what):
        """What the user types goes on reaching the other program."""
        before = len(self.typed())
        self.desk.x(["xdotool", "key", "--delay", "40", "k", "e", "y"])
        got = wait_until(lambda: self.typed()[before:] == ["k", "e", "y"], 3)
        self.assertTrue(got, "%s: expected the keys k, e, y typed into the other program, it "
                        "got %s" % (what, self.typed()[before:]))

    def acknowledge(self, app):
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "the alarm acknowledged (caption RUN)")

    def assertAttentionCleared(self, app, what):
        # openbox drops demands-attention itself once the click focuses the window; the
        # urgency hint is the program's alone to clear.
        cleared = wait_until(lambda: urgent(self.desk, app.window) == (False, False), 3)
        self.assertTrue(cleared, "%s: expected the urgency hint and demands-attention cleared, "
                        "saw (hint, state) %s" % (what, urgent(self.desk, app.window)))

    @contextlib.contextmanager
    def row(self, what):
        """One row of a table: a subtest on workspace 0 with a timer of its own, gone at its
        end, on failure too (its TOP would keep it above the next row's timer)."""
        with self.subTest(what):
            self.desk.x(["xdotool", "set_desktop", "0"])
            app = self.launch()
            self.row_procs = [app.proc]
            try:
                yield app
            finally:
                for proc in self.row_procs:
                    self.desk.stop(proc)

    # -- scenarios --------------------------------------------------------

    def minimised_comes_back(self, rounds=1):
        for muted, r in [(m, r) for r in range(1, rounds + 1) for m in (False, True)]:
            what = "minimised, Mute %s" % ("ticked" if muted else "clear")
            if rounds > 1:
                what += ", round %d" % r
            with self.row(what) as app:
                if muted:
                    app.click("Mute")
                    app.wait_for(lambda v: v.mute, "Mute ticked")
                self.assertEqual((False, False), urgent(self.desk, app.window),
                                 "expected no attention asked before the alarm")
                other = self.count_down_elsewhere(app, ["5"], self.minimise)
                self.assertShownWithoutFocus(app, other, what)
                self.assertEqual((True, self.marks_shown_window), urgent(self.desk, app.window),
                                 "%s: expected the urgency hint and demands-attention set "
                                 "during the alarm (hint, state)" % what)
                self.acknowledge(app)
                self.assertAttentionCleared(app, what)

    def hold_window_manager_through_the_alarm(self, app):
        """The window manager held still (SIGSTOP) from now until the program has made
        its alarm's requests (its own urgency hint in WM_HINTS tells) and a second
        more: it then comes to all of them at one go, as a busy one does."""
        wm = [proc for name, proc in self.desk.procs if name == self.wm]
        self.assertEqual(1, len(wm), "expected one %s process to hold still" % self.wm)
        os.kill(wm[0].pid, signal.SIGSTOP)
        try:
            self.assertTrue(wait_until(lambda: urgent(self.desk, app.window)[0], 15),
                            "expected the urgency hint set while %s was held" % self.wm)
            time.sleep(1)
        finally:
            os.kill(wm[0].pid, signal.SIGCONT)

    def shows_from_another_workspace_with_the_window_manager_busy(self):
        """The alarm's requests all reach the window manager at once, the pointer over
        the timer's place: a window manager whose focus follows the mouse must not
        give the timer the focus."""
        for minimised in (False, True):
            what = "on another workspace%s, the window manager busy at the alarm" % (
                ", minimised" if minimised else "")
            with self.row(what) as app:
                def away(app, other):
                    if minimised:
                        self.minimise(app, other)
                    self.to_second_workspace(app, other)
                    x, y, _, _ = self.place
                    self.desk.x(["xdotool", "mousemove", str(x + 240), str(y + 28)])

                other = self.count_down_elsewhere(app, ["5"], away,
                                                  self.hold_window_manager_through_the_alarm)
                self.assertShownWithoutFocus(app, other, what)
                self.acknowledge(app)

    def shows_on_the_users_workspace(self):
        # Shown from another workspace, the window has raced the window manager for the
        # focus (fluxbox focused it about once in ten): one round rarely shows that.
        rounds = [(False, r) for r in range(1, WORKSPACE_ROUNDS + 1)] + [(True, 1)]
        for minimised, r in rounds:
            what = "on another workspace%s, round %d" % (", minimised" if minimised else "", r)
            with self.row(what) as app:
                def away(app, other):
                    if minimised:
                        self.minimise(app, other)
                    self.to_second_workspace(app, other)

                other = self.count_down_elsewhere(app, ["7"], away)
                self.assertShownWithoutFocus(app, other, what)
                self.assertIn(desktop_of(self.desk, app.window), (1, ALL_DESKTOPS),
                              "%s: expected the timer on the user's workspace 1" % what)
                self.assertEqual(1, current_desktop(self.desk),
                                 "%s: expected the user's workspace not switched" % what)
                self.assertEqual((True, True), urgent(self.desk, app.window), what)

                # It stays where the user acknowledged it, on that workspace alone.
                self.acknowledge(app)
                self.assertAttentionCleared(app, what)
                self.assertTrue(wait_until(lambda: desktop_of(self.desk, app.window) == 1, 3),
                                "%s: expected the timer left on workspace 1 after "
                                "acknowledging, saw %s" % (what, desktop_of(self.desk,
                                                                            app.window)))
                self.assertEqual(1, current_desktop(self.desk), what)
                self.assertEqual("Normal", wm_state(self.desk, app.window), what)
                self.desk.x(["xdotool", "set_desktop", "0"])
                self.assertTrue(wait_until(lambda: out_of_sight(self.desk, app.window), 3),
                    "%s: expected the timer out of sight on workspace 0 after the alarm" % what)



class Attention(WhereverTheWindowIs):
    def test_minimised_window_comes_back_at_the_alarm_without_the_focus(self):
        self.minimised_comes_back()

    def test_alarm_on_another_workspace_shows_on_the_users(self):
        self.shows_on_the_users_workspace()

    # -- the notification -------------------------------------------------

    def notice(self, bus, count, what):
        """Waits for the count-th Notify and its answer; fails naming what the bus carried."""
        ok = wait_until(lambda: len(bus.notifications()) >= count and all(
            n["id"] or n["error"] for n in bus.notifications()), 5)
        found = bus.notifications()
        self.assertTrue(ok, "%s: expected %d notification(s) answered within 5 s, saw %s"
                        % (what, count, found))
        self.assertEqual(count, len(found), "%s: expected %d notification(s), saw %s"
                         % (what, count, found))
        n = found[-1]
        self.assertEqual({"app": APP_NAME, "replaces": 0, "icon": icon_name(),
                          "summary": ANNOUNCEMENT, "body": "00:00:03", "expire": 0,
                          "urgency": 2, "error": None},
                         {k: v for k, v in n.items() if k != "id"}, what)
        return n["id"]

    def test_notification_shows_until_acknowledged_and_closes_with_the_program(self):
        dunst = Dunst(self.desk)
        bus = NotificationBus(self.desk)
        app = self.launch()
        self.start_countdown(app, ["3"])
        self.assertEqual([], bus.notifications(), "expected nothing sent to the notification "
                         "service before the alarm")
        self.run_to_alarm(app, start=lambda: None)
        first = self.notice(bus, 1, "the first alarm")
        self.assertTrue(wait_until(lambda: dunst.displayed() == 1, 3),
                        "expected dunst to show the notification, it shows %s"
                        % dunst.displayed())
        shown = dunst.windows()
        self.assertEqual(1, len(shown), "expected one dunst window on screen")
        shot = self.desk.shot(*shown[0])
        self.assertEqual(CRITICAL, shot.dominant(), "expected the critical colours")

        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "the alarm acknowledged")
        self.assertTrue(wait_until(lambda: bus.closed() == [first] and dunst.displayed() == 0,
                                   3), "expected the notification %d closed after the click, "
                        "saw CloseNotification %s, %s showing" % (first, bus.closed(),
                                                                  dunst.displayed()))

        # The next alarm has a notification of its own, closed with the program.
        app.click("RUN")
        self.run_to_alarm(app, start=lambda: None)
        second = self.notice(bus, 2, "the second alarm")
        self.assertTrue(wait_until(lambda: dunst.displayed() == 1, 3), "the second alarm")
        app.close()
        self.assertEqual(0, app.wait_exit(10), "expected the program to end, exit 0")
        self.assertEqual([first, second], bus.closed(),
                         "expected the second notification closed as the program ended")
        self.assertTrue(wait_until(lambda: dunst.displayed() == 0, 3),
                        "expected no notification left, dunst shows %s" % dunst.displayed())

    def test_notification_closes_when_a_signal_ends_the_program(self):
        # kill, a session ending, the terminal it was started from going: the
        # program ends by the signal, as before, but not before its notification.
        dunst = Dunst(self.desk)
        bus = NotificationBus(self.desk)
        closed = []
        for count, name in enumerate(("SIGTERM", "SIGHUP"), start=1):
            with self.subTest(name):
                number = getattr(signal, name)
                app = self.launch()
                self.start_countdown(app, ["3"])
                self.run_to_alarm(app, start=lambda: None)
                closed.append(self.notice(bus, count, "%s, the alarm" % name))
                self.assertTrue(wait_until(lambda: dunst.displayed() == 1, 3),
                                "%s: expected dunst to show the notification" % name)
                app.proc.send_signal(number)
                self.assertEqual(-number, app.wait_exit(10),
                                 "%s: expected the program ended by the signal within 10 s; "
                                 "stderr %s" % (name, app.stderr_lines()[-5:]))
                self.assertEqual(closed, bus.closed(),
                                 "%s: expected the notification closed on the way out" % name)
                self.assertTrue(wait_until(lambda: dunst.displayed() == 0, 3),
                                "%s: expected no notification left, dunst shows %s"
                                % (name, dunst.displayed()))

    def test_notification_shows_over_a_fullscreen_window(self):
        dunst = Dunst(self.desk)
        bus = NotificationBus(self.desk)
        app = self.launch()
        self.start_countdown(app, ["3"])
        _, other = self.desk.other_window()
        self.desk.x(["wmctrl", "-i", "-r", "%#x" % other, "-b", "add,fullscreen"])
        app.activate(other)
        self.assertTrue(wait_until(lambda: self.desk.geometry(other)[2:] == (
            self.desk.width, self.desk.height), 3), "expected the other window fullscreen")
        self.run_to_alarm(app, start=lambda: None)
        self.notice(bus, 1, "the alarm behind a fullscreen window")
        self.assertTrue(wait_until(lambda: len(dunst.windows()) == 1, 3),
                        "expected a dunst window on screen")
        shot = self.desk.shot(*dunst.windows()[0])
        self.assertEqual(CRITICAL, shot.dominant(), "expected the notification over the "
                         "fullscreen window, in the critical colours")
        stacking = self.desk.stacking()
        scenario.note("over a focused fullscreen window: timer %s, stacking %s, focus %s" % (
            "above" if stacking.index(app.window) > stacking.index(other) else "below",
            [hex(w) for w in stacking], hex(self.desk.focus_window() or 0)))
        self.assertEqual(other, self.desk.focus_window(), "expected the fullscreen window to "
                         "keep the focus")


class UnderFluxbox(WhereverTheWindowIs):
    def open_desktop(self, width, height, sound):
        return self.enterContext(FluxboxDesktop(sound=sound, width=width, height=height))

    def test_fluxbox_minimised_window_comes_back_without_the_focus(self):
        self.minimised_comes_back()

    def test_fluxbox_alarm_on_another_workspace_shows_on_the_users(self):
        self.shows_on_the_users_workspace()


# A notification service that takes every call and never answers: a hung daemon.
HUNG_SERVICE = r'''
from gi.repository import Gio, GLib

XML = """<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
<arg type="as" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
<arg type="u" direction="out"/></method>
<method name="CloseNotification"><arg type="u" direction="in"/></method>
</interface></node>"""
held = []


def call(conn, sender, path, iface, method, params, invocation):
    print(method, flush=True)
    held.append(invocation)


def bus(conn, name):
    conn.register_object("/org/freedesktop/Notifications",
                         Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], call, None, None)


def acquired(conn, name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                 Gio.BusNameOwnerFlags.NONE, bus, acquired, None)
GLib.MainLoop().run()
'''


class WithoutNotificationService(scenario.DesktopCase):
    def test_alarm_goes_on_without_a_notification_service(self):
        bus = NotificationBus(self.desk)
        app = self.launch()
        rec = self.desk.record().start()
        self.run_to_alarm(app, ["2"])
        self.assertFlashes(app.watch_colours(3.2), "without a notification service",
                           began=self.alarm_began)
        rec.stop(tail=0.1)
        self.assertTones(rec, "without a notification service", least=5)
        self.assertNoWarning(app, 0.5, "without a notification service")
        found = bus.notifications()
        self.assertEqual(["org.freedesktop.DBus.Error.ServiceUnknown"],
                         [n["error"] for n in found], "expected one Notify, refused by the bus")
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "the alarm acknowledged")
        self.assertEqual([], bus.closed(), "expected nothing to close")
        self.assertQuiet(app, 0, "without a notification service", most=0)

    def test_alarm_goes_on_while_the_notification_service_hangs(self):
        log = os.path.join(self.desk.root, "logs", "hung-service.out")
        self.desk.spawn("hung-service", [PYTHON, "-c", HUNG_SERVICE], stdout=open(log, "wb"))

        def said():
            with open(log) as f:
                return f.read().split()

        if not wait_until(lambda: "ready" in said(), 10):
            raise HarnessError("the hung notification service did not take its name")
        app = self.launch()
        rec = self.desk.record().start()
        self.run_to_alarm(app, ["2"])
        # The GUI thread goes on as if there were no service: answers, flashes, tones.
        colours = self.watch_responsive(app, 3.2)
        self.assertFlashes(colours, "with a hung notification service", began=self.alarm_began)
        rec.stop(tail=0.1)
        self.assertTones(rec, "with a hung notification service", least=5)
        self.assertEqual(["ready", "Notify"], said(), "expected one Notify to the service")
        app.click("RUN")
        app.wait_for(lambda v: v.caption == "RUN", "the alarm acknowledged")
        # At the end the program waits a few seconds at most for the call it left.
        closed = time.monotonic()
        app.close()
        self.assertEqual(0, app.wait_exit(10), "expected the program to end within 10 s, "
                         "exit 0, with the notification service hung")
        scenario.note("ended %.2f s after the close" % (time.monotonic() - closed))


if __name__ == "__main__":
    unittest.main()
