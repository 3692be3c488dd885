# SPDX-License-Identifier: MIT
"""A desktop's panel on a private X desktop: a dock window along the top or
the bottom of one monitor, which keeps windows off it by its strut
(_NET_WM_STRUT_PARTIAL), as a desktop's top bar or task bar does. Run by
PrivateDesktop.panel; it holds the panel until it is ended.

    panel.py X Y W H top|bottom ROOT_HEIGHT
"""

import ctypes
import signal
import sys


def main(argv):
    x, y, w, h = (int(v) for v in argv[:4])
    edge, root_h = argv[4], int(argv[5])
    X = ctypes.CDLL("libX11.so.6")
    X.XOpenDisplay.restype = ctypes.c_void_p
    X.XDefaultRootWindow.restype = ctypes.c_ulong
    X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    X.XCreateSimpleWindow.restype = ctypes.c_ulong
    X.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint,
                                      ctypes.c_ulong, ctypes.c_ulong]
    X.XInternAtom.restype = ctypes.c_ulong
    X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    X.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                  ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                  ctypes.c_int]
    X.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    X.XFlush.argtypes = [ctypes.c_void_p]
    display = X.XOpenDisplay(None)
    if not display:
        return 1
    window = X.XCreateSimpleWindow(display, X.XDefaultRootWindow(display), x, y, w, h, 0, 0,
                                   0x2e3436)

    def atom(name):
        return X.XInternAtom(display, name.encode(), 0)

    XA_ATOM, XA_CARDINAL, REPLACE = 4, 6, 0
    dock = (ctypes.c_long * 1)(atom("_NET_WM_WINDOW_TYPE_DOCK"))
    X.XChangeProperty(display, window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, REPLACE, dock, 1)
    # left, right, top, bottom, then the start and end of each along its edge.
    strut = [0] * 12
    if edge == "top":
        strut[2], strut[8], strut[9] = y + h, x, x + w - 1
    else:
        strut[3], strut[10], strut[11] = root_h - y, x, x + w - 1
    values = (ctypes.c_long * 12)(*strut)
    X.XChangeProperty(display, window, atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, REPLACE,
                      values, 12)
    X.XMapWindow(display, window)
    X.XFlush(display)
    print("panel %d" % window, flush=True)
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    while True:
        signal.pause()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
