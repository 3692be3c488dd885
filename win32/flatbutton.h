// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

namespace corvana::win32 {

// Turns an owner-drawn BUTTON into a flat button: it shows its caption on
// the window's background and draws a border only while the mouse is over
// it (raised) or holds it down (sunken), and a dotted frame while it has
// the keyboard focus. It handles the mouse itself, so a click never takes
// the focus from the control that has it; Space pressed and released on
// the focused button clicks it too. Either way the parent gets BN_CLICKED.
void makeFlat(HWND button);

// Paints a flat button for its parent's WM_DRAWITEM.
void drawFlat(const DRAWITEMSTRUCT &item, HFONT font, COLORREF text, COLORREF background);

}  // namespace corvana::win32
