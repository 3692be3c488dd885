// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string>

namespace corvana::win32 {

// How the window reads to screen readers through MSAA: each time field is
// static text named Hours, Minutes or Seconds whose value is its digits, the
// colons are there to be seen, not read (invisible to a reader), and the
// window holds an alert, "Time is up", that announceAlarm() raises. Everything
// else reads as the system's standard objects make it. Call once the labels
// are made; COM starts only when a reader first asks for one of these.
void installAccessibility(HWND window);

// Tells assistive technology that the alarm has started (EVENT_SYSTEM_ALERT
// on the window's alert). Nothing shows on screen.
void announceAlarm(HWND window);

// Tells a screen reader one sentence: an alert of the window's named by it,
// raised as the alarm's is. Nothing shows on screen.
void announce(HWND window, std::wstring text);

// Tells assistive technology that a time field's digits changed: its name
// stays the field's, so the value changed.
void fieldChanged(HWND label);

}  // namespace corvana::win32
