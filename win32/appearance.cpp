// SPDX-License-Identifier: MIT
#include "appearance.h"

#include <string>

#include "contrast.h"

namespace corvana::win32 {
namespace {

// Builds the window's three fonts for a given DPI and picks its text and background colours to
// suit the current window colour. createFonts() has to run before font() can return anything but
// null, and again whenever the DPI changes; it settles on one family, then shrinks each font on
// its own until its sample text fits. The colour methods ask Windows for the system colours at
// each call, so nothing here goes stale when the user changes them.
int CALLBACK noteFamily(const LOGFONTW *, const TEXTMETRICW *, DWORD, LPARAM found) {
    *reinterpret_cast<bool *>(found) = true;
    return 0;
}

bool installed(HDC dc, const wchar_t *family) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    wcsncpy_s(query.lfFaceName, family, _TRUNCATE);
    bool found = false;
    // The callback runs only for a font that matches, so `found` stays false when the family is
    // missing. It returns zero to stop the enumeration at the first match.
    EnumFontFamiliesExW(dc, &query, noteFamily, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

std::wstring fallbackFamily() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return metrics.lfMessageFont.lfFaceName;
    return L"MS Shell Dlg 2";
}

// Puts the DC's previous font back before returning: a font must not be deleted while selected,
// and fittingFont() deletes those that are too wide.
int textWidth(HDC dc, HFONT font, const wchar_t *text) {
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    SelectObject(dc, old);
    return size.cx;
}

// A font of `family`, `height` pixels high (as a negative LOGFONT height is),
// made smaller until `sample` fits into `width` pixels.
HFONT fittingFont(HDC dc, const std::wstring &family, int height, const wchar_t *sample,
                  int width) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfWeight = FW_NORMAL;
    lf.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy_s(lf.lfFaceName, family.c_str(), _TRUNCATE);
    // At 192 dpi the digits start 54 high and lose one pixel a turn until "00" is at most 60 wide.
    // Height 6 is returned whether it fits or not, which bounds the loop. The caller owns the
    // returned font.
    for (;; --height) {
        lf.lfHeight = -height;
        HFONT font = CreateFontIndirectW(&lf);
        if (height <= 6 || textWidth(dc, font, sample) <= width) return font;
        DeleteObject(font);
    }
}

}  // namespace

Appearance::~Appearance() {
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(m_digits), static_cast<HGDIOBJ>(m_button),
                      static_cast<HGDIOBJ>(m_box), static_cast<HGDIOBJ>(m_red)})
        if (o) DeleteObject(o);
}

void Appearance::createFonts(UINT dpi) {
    HDC dc = GetDC(nullptr);
    const std::wstring family = installed(dc, L"Tahoma") ? L"Tahoma" : fallbackFamily();
    // The widest texts each kind of control holds, in the room the form gives it.
    HFONT digits = fittingFont(dc, family, scaled(27, dpi), L"00", scaled(30, dpi));
    HFONT button = fittingFont(dc, family, scaled(13, dpi), L"STP", scaled(34, dpi));
    HFONT box = fittingFont(dc, family, scaled(11, dpi), L"Mute", scaled(40, dpi));
    ReleaseDC(nullptr, dc);
    // On the first call all three are still null, so there is nothing to delete.
    for (HFONT old : {m_digits, m_button, m_box})
        if (old) DeleteObject(old);
    m_digits = digits;
    m_button = button;
    m_box = box;
}

HFONT Appearance::font(FontRole role) const {
    switch (role) {
        case FontRole::Digits:
            return m_digits;
        case FontRole::Button:
            return m_button;
        case FontRole::Box:
            break;
    }
    return m_box;
}

COLORREF Appearance::textColour(TextColour role) const {
    const COLORREF named =
        GetSysColor(role == TextColour::Background ? COLOR_BACKGROUND : COLOR_ACTIVECAPTION);
    if (m_colour != WindowColour::Red) return named;
    // The desktop's and the title bar's colours are often blue, which hardly
    // shows on red; the window's own text must read whatever the user chose.
    constexpr Rgb8 red{255, 0, 0};
    if (contrastRatio({GetRValue(named), GetGValue(named), GetBValue(named)}, red) >= 4.5)
        return named;
    return blackReadsBetterOn(red) ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

COLORREF Appearance::background() const {
    return m_colour == WindowColour::Red ? RGB(255, 0, 0) : GetSysColor(COLOR_BTNFACE);
}

// Either brush stays out of the caller's hands: the red one belongs to this object, the other to
// the system, so the caller must not delete it.
HBRUSH Appearance::backgroundBrush() const {
    return m_colour == WindowColour::Red ? m_red : GetSysColorBrush(COLOR_BTNFACE);
}

}  // namespace corvana::win32
