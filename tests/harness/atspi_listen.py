# SPDX-License-Identifier: MIT
"""Reads one application as a screen reader does, and hears its events.

A child of the test inside the private desktop's session, like atspi_probe.py,
with what a screen reader needs beyond it: descriptions, whether an object is
shown at all, and the events an application sends on its own.

Protocol: one JSON request a line on stdin, one JSON answer a line on stdout.
  {"op": "ping"}                        -> {"ok": true}
  {"op": "read", "pid": 123}            -> {"ok": true, "nodes": [...]}
  {"op": "listen", "events": ["object:state-changed:showing", ...]}
                                        -> {"ok": true}
  {"op": "heard"}                       -> {"ok": true, "events": [...]}  (and forgets them)
Each node: role, name, description, showing, depth. Each event: type, detail1,
role, name, pid of the source's application, t (time.monotonic()).
"""

import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

HEARD = []
LISTENERS = []


def pid_of(acc):
    try:
        return acc.get_application().get_process_id()
    except Exception:  # a source that went away
        return -1


def on_event(event):
    src = event.source
    try:
        role, name = src.get_role_name(), src.get_name() or ""
    except Exception:
        role, name = "", ""
    HEARD.append({"type": event.type, "detail1": event.detail1, "role": role, "name": name,
                  "pid": pid_of(src), "t": time.monotonic()})


def find_app(pid):
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def walk(acc, depth, out):
    acc.clear_cache()
    out.append({
        "role": acc.get_role_name(),
        "name": acc.get_name() or "",
        "description": acc.get_description() or "",
        "showing": acc.get_state_set().contains(Atspi.StateType.SHOWING),
        "depth": depth,
    })
    for i in range(acc.get_child_count()):
        child = acc.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, out)


def answer(req):
    op = req["op"]
    if op == "ping":
        return {"ok": True}
    if op == "read":
        app = find_app(int(req["pid"]))
        nodes = []
        if app is not None:
            app.clear_cache()
            for i in range(app.get_child_count()):
                top = app.get_child_at_index(i)
                if top is not None:
                    walk(top, 0, nodes)
        return {"ok": True, "found": app is not None, "nodes": nodes}
    if op == "listen":
        for kind in req["events"]:
            listener = Atspi.EventListener.new(on_event)
            listener.register(kind)
            LISTENERS.append(listener)
        return {"ok": True}
    if op == "heard":
        events = list(HEARD)
        HEARD.clear()
        return {"ok": True, "events": events}
    return {"ok": False, "error": "unknown op " + op}


def on_line(channel, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    try:
        ans = answer(json.loads(line))
    except Exception as exc:  # report and keep serving
        ans = {"ok": False, "error": "%s: %s" % (type(exc).__name__, exc)}
    sys.stdout.write(json.dumps(ans) + "\n")
    sys.stdout.flush()
    return True


if __name__ == "__main__":
    Atspi.init()
    loop = GLib.MainLoop()
    # Events arrive only while the main loop runs: requests are served from it too.
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_line)
    loop.run()
