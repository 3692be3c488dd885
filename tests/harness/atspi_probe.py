# SPDX-License-Identifier: MIT
"""Reads the widgets of one application through AT-SPI, on request.

Runs as a child of the harness inside the private desktop's session, so the
test process itself never binds to an accessibility bus: libatspi keeps its
first bus for the life of a process, and one test may start several desktops.

Protocol: one JSON request a line on stdin, one JSON answer a line on stdout.
  {"op": "ping"}              -> {"ok": true}
  {"op": "tree", "pid": 123}  -> {"ok": true, "found": bool, "nodes": [...]}
Each node: role, name, states (list of names), depth, top (index of its
top-level window), x, y, w, h (screen coordinates).
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

WANTED_STATES = {
    Atspi.StateType.CHECKED: "checked",
    Atspi.StateType.FOCUSED: "focused",
    Atspi.StateType.FOCUSABLE: "focusable",
    Atspi.StateType.SHOWING: "showing",
    Atspi.StateType.VISIBLE: "visible",
    Atspi.StateType.ACTIVE: "active",
    Atspi.StateType.MODAL: "modal",
    Atspi.StateType.ENABLED: "enabled",
}


def states_of(acc):
    s = acc.get_state_set()
    return sorted(name for st, name in WANTED_STATES.items() if s.contains(st))


def extents_of(acc):
    try:
        e = acc.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
        return e.x, e.y, e.width, e.height
    except Exception:  # an object without a component has no place
        return -1, -1, 0, 0


def walk(acc, depth, top, out):
    # Names and states change under us; never answer from libatspi's cache.
    acc.clear_cache()
    x, y, w, h = extents_of(acc)
    out.append(
        {
            "role": acc.get_role_name(),
            "name": acc.get_name() or "",
            "description": acc.get_description() or "",
            "states": states_of(acc),
            "depth": depth,
            "top": top,
            "x": x,
            "y": y,
            "w": w,
            "h": h,
        }
    )
    for i in range(acc.get_child_count()):
        child = acc.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, top, out)


def find_app(pid):
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    found = None
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        try:
            if app.get_process_id() != pid:
                continue
            # Under Qt's GTK platform theme, GTK registers the process too, as
            # an application with no windows: the one that has them is Qt's.
            if app.get_toolkit_name() == "Qt" or app.get_child_count() > 0:
                return app
            found = found or app
        except Exception:  # an application that went away while we looked
            continue
    return found


def tree(pid):
    app = find_app(pid)
    if app is None:
        return {"ok": True, "found": False, "nodes": []}
    nodes = []
    app.clear_cache()
    for i in range(app.get_child_count()):
        top = app.get_child_at_index(i)
        if top is not None:
            walk(top, 0, i, nodes)
    return {"ok": True, "found": True, "nodes": nodes}


def main():
    Atspi.init()
    for line in sys.stdin:
        try:
            req = json.loads(line)
            if req["op"] == "ping":
                ans = {"ok": True}
            elif req["op"] == "tree":
                ans = tree(int(req["pid"]))
            else:
                ans = {"ok": False, "error": "unknown op " + req["op"]}
        except Exception as exc:  # report and keep serving
            ans = {"ok": False, "error": "%s: %s" % (type(exc).__name__, exc)}
        sys.stdout.write(json.dumps(ans) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
