# SPDX-License-Identifier: MIT
"""A notification service for tests, in place of a daemon: it records every call
and acts as a user would on the notifications, on command.

    python3 fake_notifications.py [--replace] CAPABILITY...

With --replace it takes the service's name over from the one that has it (which
lets it go and runs on), as a replacing daemon does; either way it lets a later
one take the name from it. It prints {"ready": true} once it has the name, and
{"lost": true} when it no longer has it.

Each call it takes is printed as a JSON line on stdout ({"method": ..., ...};
Notify with its actions and hints, image-data as width, height, row stride,
alpha, bits, channels and the pixels in hex). Lines on stdin make it emit a
signal, as a daemon does when the user acts:

    action ID KEY      ActionInvoked(ID, KEY)
    token ID TOKEN     ActivationToken(ID, TOKEN)
    closed ID REASON   NotificationClosed(ID, REASON)

and it prints {"done": LINE} once the signal is on the bus.
"""

import json
import sys

from gi.repository import Gio, GLib

XML = """<node><interface name="org.freedesktop.Notifications">
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
<arg type="as" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
<arg type="u" direction="out"/></method>
<method name="CloseNotification"><arg type="u" direction="in"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method>
<signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
<signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
<signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>"""
PATH = "/org/freedesktop/Notifications"
IFACE = "org.freedesktop.Notifications"
capabilities = [a for a in sys.argv[1:] if not a.startswith("--")]
replace = "--replace" in sys.argv[1:]
state = {"conn": None, "next": 1}


def say(record):
    print(json.dumps(record), flush=True)


def hint(value):
    if isinstance(value, tuple) and len(value) == 7:
        w, h, stride, alpha, bits, channels, data = value
        return {"width": w, "height": h, "stride": stride, "alpha": alpha, "bits": bits,
                "channels": channels, "data": bytes(data).hex()}
    return value


def call(conn, sender, path, iface, method, params, invocation):
    args = params.unpack()
    if method == "GetCapabilities":
        say({"method": method})
        invocation.return_value(GLib.Variant("(as)", (capabilities,)))
    elif method == "Notify":
        app, replaces, icon, summary, body, actions, hints, expire = args
        n = state["next"]
        state["next"] += 1
        say({"method": method, "id": n, "app": app, "icon": icon, "summary": summary,
             "body": body, "actions": actions, "expire": expire,
             "hints": {k: hint(v) for k, v in hints.items()}})
        invocation.return_value(GLib.Variant("(u)", (n,)))
    elif method == "CloseNotification":
        say({"method": method, "id": args[0]})
        invocation.return_value(None)
        conn.emit_signal(None, PATH, IFACE, "NotificationClosed",
                         GLib.Variant("(uu)", (args[0], 3)))
    else:
        invocation.return_value(GLib.Variant("(ssss)", ("fake", "tests", "1", "1.2")))


def command(channel, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    what, n, value = (line.split(None, 2) + ["", ""])[:3]
    value = value.strip()
    if what == "action":
        signal, args = "ActionInvoked", GLib.Variant("(us)", (int(n), value))
    elif what == "token":
        signal, args = "ActivationToken", GLib.Variant("(us)", (int(n), value))
    else:
        signal, args = "NotificationClosed", GLib.Variant("(uu)", (int(n), int(value or 2)))
    state["conn"].emit_signal(None, PATH, IFACE, signal, args)
    state["conn"].flush_sync(None)
    say({"done": line.strip()})
    return True


def bus(conn, name):
    state["conn"] = conn
    conn.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], call, None,
                         None)


def acquired(conn, name):
    say({"ready": True})


def lost(conn, name):
    say({"lost": True})


flags = Gio.BusNameOwnerFlags.ALLOW_REPLACEMENT
if replace:
    flags |= Gio.BusNameOwnerFlags.REPLACE
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", flags, bus, acquired,
                 lost)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN,
                  command)
loop = GLib.MainLoop()
loop.run()
