# SPDX-License-Identifier: MIT
"""Watching and driving windows on the bench's X display.

Times are time.monotonic_ns() of this process, taken as soon as an event is
read; every helper that measures shares this one clock."""

import re
import select
import subprocess
import time

from Xlib import XK, X, Xatom, display, error
from Xlib.ext import xtest
from Xlib.protocol import event as xevent
from harness.xsession import stop_group


def now_ns():
    return time.monotonic_ns()


class Desk:
    def __init__(self):
        self.d = display.Display()
        self.root = self.d.screen().root
        self.atom = lambda name: self.d.intern_atom(name)
        self.NET_WM_NAME = self.atom("_NET_WM_NAME")
        self.UTF8 = self.atom("UTF8_STRING")
        self.NET_WM_STATE = self.atom("_NET_WM_STATE")
        self.ABOVE = self.atom("_NET_WM_STATE_ABOVE")
        self.NET_WM_PID = self.atom("_NET_WM_PID")
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()

    # --- events -----------------------------------------------------------

    def next_event(self, deadline_ns):
        """The next event with the time it was read, or None at the deadline."""
        while True:
            if self.d.pending_events():
                ev = self.d.next_event()
                return ev, now_ns()
            left = (deadline_ns - now_ns()) / 1e9
            if left <= 0:
                return None, now_ns()
            r, _, _ = select.select([self.d.fileno()], [], [], left)
            if r:
                # Reads what the socket holds; pending_events() then sees it.
                self.d.pending_events()

    # --- window facts -----------------------------------------------------

    def title(self, win):
        try:
            p = win.get_full_property(self.NET_WM_NAME, self.UTF8)
            if p and p.value:
                v = p.value
                return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)
            p = win.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
            if p and p.value:
                v = p.value
                return v.decode("latin-1") if isinstance(v, bytes) else str(v)
        except error.XError:
            return None
        return None

    def pid_of(self, win):
        try:
            p = win.get_full_property(self.NET_WM_PID, Xatom.CARDINAL)
            return int(p.value[0]) if p and len(p.value) else None
        except error.XError:
            return None

    def is_above(self, win):
        try:
            p = win.get_full_property(self.NET_WM_STATE, Xatom.ATOM)
        except error.XError:
            return False
        return bool(p) and self.ABOVE in list(p.value)

    # --- launching --------------------------------------------------------

    def launch(self, argv, env, title, want="mapped", timeout=20.0, map_grace=3.0):
        """Starts argv and waits for its first top-level window whose title
        matches: until it is mapped (want="mapped") or only until it exists
        with that title (want="named"). Returns (process, result dict); the
        result holds named_ms and mapped_ms from just before exec. A window
        that has its title but stays unmapped for map_grace seconds ends the
        wait with mapped_ms None."""
        rx = re.compile(title)
        tracked = {}
        res = {"named_ms": None, "mapped_ms": None, "window": None}
        t0 = now_ns()
        proc = subprocess.Popen(argv, env=env, start_new_session=True,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        deadline = t0 + int(timeout * 1e9)

        def look(win, t):
            # Checks a window's present state: an event may have come and
            # gone before we selected input on it.
            name = self.title(win)
            if name is None or not rx.search(name):
                return
            if res["named_ms"] is None:
                res["named_ms"] = (t - t0) / 1e6
                res["window"] = win
                nonlocal deadline
                deadline = min(deadline, t + int(map_grace * 1e9))
            if want == "mapped" and res["mapped_ms"] is None:
                try:
                    a = win.get_attributes()
                except error.XError:
                    return
                if a.map_state != X.IsUnmapped and not a.override_redirect:
                    res["mapped_ms"] = (t - t0) / 1e6
                    res["window"] = win

        def done():
            return res["named_ms"] is not None if want == "named" else res["mapped_ms"] is not None

        while not done():
            ev, t = self.next_event(deadline)
            if ev is None:
                break
            if ev.type == X.CreateNotify:
                w = ev.window
                if getattr(ev, "override", False):
                    continue
                tracked[w.id] = w
                w.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask,
                                    onerror=error.CatchError())
                self.d.sync()
                look(w, now_ns())
            elif ev.type == X.MapNotify and ev.window.id in tracked:
                look(ev.window, t)
            elif ev.type == X.PropertyNotify and ev.window.id in tracked:
                look(ev.window, t)
        return proc, res

    # --- driving ----------------------------------------------------------

    def focus(self, win):
        """Asks the window manager to activate win, then waits until it has
        the input focus."""
        ev = xevent.ClientMessage(window=win, client_type=self.atom("_NET_ACTIVE_WINDOW"),
                                  data=(32, [2, X.CurrentTime, 0, 0, 0]))
        self.root.send_event(ev, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.d.sync()
        for _ in range(200):
            f = self.d.get_input_focus().focus
            if f == win or (hasattr(f, "id") and f.id == win.id):
                return True
            time.sleep(0.005)
        win.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()
        return True

    def keycode(self, name):
        return self.d.keysym_to_keycode(XK.string_to_keysym(name))

    def tap(self, name):
        """Presses and releases one key; returns the time right after the
        server has taken the release."""
        kc = self.keycode(name)
        xtest.fake_input(self.d, X.KeyPress, kc)
        self.d.sync()
        xtest.fake_input(self.d, X.KeyRelease, kc)
        self.d.sync()
        return now_ns()

    def type_digits(self, digits):
        for ch in digits:
            self.tap(ch)
            time.sleep(0.02)

    def click(self, win, x, y):
        rx, ry = self.root_pos(win, x, y)
        xtest.fake_input(self.d, X.MotionNotify, x=rx, y=ry)
        self.d.sync()
        xtest.fake_input(self.d, X.ButtonPress, 1)
        self.d.sync()
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()

    def root_pos(self, win, x, y):
        t = self.root.translate_coords(win, x, y)
        return t.x, t.y

    def watch(self, win):
        win.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
        self.d.sync()

    def wait_above(self, win, deadline_ns):
        """Time _NET_WM_STATE_ABOVE appears on win, or None."""
        if self.is_above(win):
            return now_ns()
        while True:
            ev, t = self.next_event(deadline_ns)
            if ev is None:
                return None
            if ev.type == X.PropertyNotify and ev.window.id == win.id and ev.atom == self.NET_WM_STATE:
                if self.is_above(win):
                    return t


class WmProbe:
    """A small window of the bench's own, put above and back by the window
    manager on request: how long the window manager takes to answer a
    _NET_WM_STATE request, which every on-top figure includes once."""

    def __init__(self, desk):
        self.desk = desk
        self.win = desk.root.create_window(0, 0, 40, 20, 0, desk.d.screen().root_depth,
                                           event_mask=X.PropertyChangeMask
                                           | X.StructureNotifyMask)
        self.win.set_wm_name("bench wm probe")
        self.win.map()
        desk.d.sync()
        deadline = now_ns() + int(5e9)
        while now_ns() < deadline:
            if self.win.get_attributes().map_state == X.IsViewable:
                break
            desk.next_event(now_ns() + int(0.05e9))

    def _ask(self, add):
        ev = xevent.ClientMessage(window=self.win, client_type=self.desk.NET_WM_STATE,
                                  data=(32, [1 if add else 0, self.desk.ABOVE, 0, 1, 0]))
        self.desk.root.send_event(ev, event_mask=X.SubstructureRedirectMask
                                  | X.SubstructureNotifyMask)
        self.desk.d.flush()
        return now_ns()

    def round_trip_ms(self, timeout_s=5.0):
        """From the request to the moment _NET_WM_STATE_ABOVE is seen on the
        window, in ms (None when it never is); the state is taken back after."""
        t0 = self._ask(True)
        t = self.desk.wait_above(self.win, t0 + int(timeout_s * 1e9))
        self._ask(False)
        deadline = now_ns() + int(timeout_s * 1e9)
        while self.desk.is_above(self.win) and now_ns() < deadline:
            self.desk.next_event(now_ns() + int(0.02e9))
        return None if t is None else (t - t0) / 1e6

    def close(self):
        self.win.destroy()
        self.desk.d.sync()


def stop(proc, timeout=5.0):
    """Ends a launched program and its process group."""
    stop_group(proc, grace=timeout)
