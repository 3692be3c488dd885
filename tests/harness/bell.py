# SPDX-License-Identifier: MIT
"""Hears the X server's bell: prints "ready" once it listens, then "bell" for
each ring (an XkbBellNotify event, which the core Bell request a program
rings brings to every client that asks for it). Run on the desktop's
display; tests/harness/xsession.py starts it as PrivateDesktop.bells()."""

import ctypes
import sys

XKB_USE_CORE_KBD = 0x0100
XKB_BELL_NOTIFY = 8
XKB_BELL_NOTIFY_MASK = 1 << XKB_BELL_NOTIFY
# XkbAnyEvent on a 64-bit system: type, serial, send_event, display, time, then xkb_type.
XKB_TYPE_OFFSET = 40


def main():
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    display = x.XOpenDisplay(None)
    if not display:
        print("cannot open the display", flush=True)
        return 1
    display = ctypes.c_void_p(display)
    opcode, event, error = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    major, minor = ctypes.c_int(1), ctypes.c_int(0)
    if not x.XkbQueryExtension(display, ctypes.byref(opcode), ctypes.byref(event),
                               ctypes.byref(error), ctypes.byref(major), ctypes.byref(minor)):
        print("the X server has no XKB", flush=True)
        return 1
    x.XkbSelectEvents(display, ctypes.c_uint(XKB_USE_CORE_KBD),
                      ctypes.c_uint(XKB_BELL_NOTIFY_MASK), ctypes.c_uint(XKB_BELL_NOTIFY_MASK))
    x.XSync(display, 0)
    print("ready", flush=True)
    buf = ctypes.create_string_buffer(192)  # sizeof(XEvent)
    while True:
        x.XNextEvent(display, buf)
        kind = int.from_bytes(buf.raw[0:4], "little")
        xkb = int.from_bytes(buf.raw[XKB_TYPE_OFFSET:XKB_TYPE_OFFSET + 4], "little")
        if kind == event.value and xkb == XKB_BELL_NOTIFY:
            print("bell", flush=True)


if __name__ == "__main__":
    sys.exit(main())
