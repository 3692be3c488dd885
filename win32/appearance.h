// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include "formdescription.h"
#include "windowops.h"

namespace corvana::win32 {

// Fonts and colours of the main window at one DPI. Tahoma where it is
// installed (it is on every Windows and with Wine's fonts), otherwise the
// system's message font; either is made smaller when the widest text of its
// controls would not fit them.
class Appearance {
public:
    Appearance() = default;
    Appearance(const Appearance &) = delete;
    Appearance &operator=(const Appearance &) = delete;
    ~Appearance();

    // Makes the fonts for `dpi` and deletes the old ones: give the controls
    // the new fonts before they paint again.
    void createFonts(UINT dpi);
    HFONT font(FontRole role) const;

    // The system colour `role` names; on red, where that colour would not
    // read (under 4.5:1), black or white, whichever reads better.
    COLORREF textColour(TextColour role) const;

    // The window colour, which the whole client area and every control share.
    void setColour(WindowColour colour) { m_colour = colour; }
    WindowColour colour() const { return m_colour; }
    COLORREF background() const;
    HBRUSH backgroundBrush() const;

private:
    HFONT m_digits = nullptr;
    HFONT m_button = nullptr;
    HFONT m_box = nullptr;
    HBRUSH m_red = CreateSolidBrush(RGB(255, 0, 0));
    WindowColour m_colour = WindowColour::BtnFace;
};

// Scales a length in 96-dpi pixels to `dpi`.
inline int scaled(int pixels96, UINT dpi) { return MulDiv(pixels96, static_cast<int>(dpi), 96); }

}  // namespace corvana::win32
