// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

namespace corvana::win32 {

// The DPI the program starts at: the system's (that of the primary monitor
// when the user logged on).
UINT systemDpi();

// The DPI `window` is drawn at, which follows it from monitor to monitor.
UINT windowDpi(HWND window);

// Grows `rect`, a client area, to the window rectangle of a window of
// `style` and `exStyle` without a menu, drawn at `dpi`.
void adjustWindowRectForDpi(RECT &rect, DWORD style, DWORD exStyle, UINT dpi);

// What the functions above fall back on where Windows lacks the calls for
// each monitor's DPI (before Windows 10 version 1607): the screen's DPI, and
// the frame measured at the system's DPI and scaled to `dpi`.
namespace fallback {
UINT screenDpi();
void adjustWindowRect(RECT &rect, DWORD style, DWORD exStyle, UINT dpi);
}  // namespace fallback

}  // namespace corvana::win32
