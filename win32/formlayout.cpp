// SPDX-License-Identifier: MIT
#include "formlayout.h"

#include <uxtheme.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "dpi.h"
#include "fieldfit.h"
#include "flatbutton.h"
#include "placement.h"

namespace corvana::win32 {

namespace {

int textWidth(HDC dc, HFONT font, const wchar_t *text, int length) {
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, length, &size);
    SelectObject(dc, old);
    return static_cast<int>(size.cx);
}

// `font` with its glyphs `stretch` percent as wide: GDI scales a TrueType
// font to any average character width it is asked for.
HFONT condensed(HDC dc, HFONT font, int stretch) {
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    lf.lfWidth = std::max(1, MulDiv(metrics.tmAveCharWidth, stretch, 100));
    return CreateFontIndirectW(&lf);
}

}  // namespace

SIZE FormLayout::fixedFrame(UINT dpi) {
    const FormDescription &form = mainFormDescription();
    RECT frame{0, 0, scaled(form.clientWidth, dpi), scaled(form.clientHeight, dpi)};
    adjustWindowRectForDpi(frame, FormStyle, FormExStyle, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

RECT FormLayout::openingFrame(UINT dpi) {
    const SIZE size = fixedFrame(dpi);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT &work = monitor.rcWork;
    // The other timers' windows, of this program's class, wherever they are.
    std::vector<ScreenRect> others;
    for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, MainFormClass, nullptr));) {
        RECT r{};
        if (GetWindowRect(w, &r))
            others.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    const ScreenRect place = placeTimer(
        {work.left, work.top, work.right - work.left, work.bottom - work.top},
        static_cast<int>(size.cx), static_cast<int>(size.cy), others, scaled(TimerGap, dpi));
    return {place.x, place.y, place.x + place.w, place.y + place.h};
}

void FormLayout::createControls(HWND window) {
    m_window = window;
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    for (const ControlDescription &c : mainFormDescription().controls) {
        HWND h =
            CreateWindowExW(0, c.windowClass, c.caption, c.style, 0, 0, 0, 0, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
        m_controls.at(static_cast<std::size_t>(c.id - LabHH)) = h;
        if (c.windowClass == std::wstring_view(L"BUTTON") &&
            (c.style & BS_TYPEMASK) == BS_OWNERDRAW) {
            makeFlat(h);
        } else if (c.windowClass == std::wstring_view(L"BUTTON")) {
            // A themed box draws its text in the theme's colour; the plain
            // one takes the window's text and background colours.
            SetWindowTheme(h, L"", L"");
        }
    }
}

void FormLayout::place(UINT dpi) {
    m_dpi = dpi;
    for (const ControlDescription &c : mainFormDescription().controls) {
        SendMessageW(control(c.id), WM_SETFONT, reinterpret_cast<WPARAM>(m_appearance.font(c.font)),
                     FALSE);
        // A condensed font was made from the old DPI's: place() makes it again.
        Condensed &shown = m_condensed.at(static_cast<std::size_t>(c.id - LabHH));
        if (shown.font) DeleteObject(shown.font);
        shown = {};
        place(c);
    }
}

void FormLayout::fitToText(HWND label) {
    if (const ControlDescription *c = describeControl(GetDlgCtrlID(label))) place(*c);
}

FormLayout::~FormLayout() {
    for (const Condensed &c : m_condensed)
        if (c.font) DeleteObject(c.font);
}

void FormLayout::place(const ControlDescription &c) {
    HWND h = control(c.id);
    if (!h) return;
    int left = scaled(c.left, m_dpi);
    // No control reaches past the window: a magnifier or a screen reader
    // takes a control's rectangle for where it is.
    int width =
        std::min(scaled(c.width, m_dpi), scaled(mainFormDescription().clientWidth, m_dpi) - left);
    bool restyled = false;
    if (c.windowClass == std::wstring_view(L"STATIC")) {
        wchar_t text[16];
        const int length = GetWindowTextW(h, text, static_cast<int>(std::size(text)));
        const HFONT font = m_appearance.font(c.font);
        HDC dc = GetDC(h);
        const FieldFit fit = fitField({left, width}, (c.style & SS_RIGHT) != 0, [&](int stretch) {
            if (stretch == 100) return textWidth(dc, font, text, length);
            const HFONT narrow = condensed(dc, font, stretch);
            const int measured = textWidth(dc, narrow, text, length);
            DeleteObject(narrow);
            return measured;
        });
        left = fit.span.left;
        width = fit.span.width;
        Condensed &shown = m_condensed.at(static_cast<std::size_t>(c.id - LabHH));
        if (fit.stretch != shown.stretch) {
            const HFONT narrow = fit.stretch == 100 ? nullptr : condensed(dc, font, fit.stretch);
            // Painted once it is in its place, below, not in the old one first.
            SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(narrow ? narrow : font), FALSE);
            if (shown.font) DeleteObject(shown.font);
            shown = {narrow, fit.stretch};
            restyled = true;
        }
        ReleaseDC(h, dc);
    }
    // Asked again only for a change: under Wine even a move to where the
    // control already is goes to the server and wakes the program.
    const int top = scaled(c.top, m_dpi);
    const int height = scaled(c.height, m_dpi);
    const RECT place{left, top, left + width, top + height};
    RECT &placed = m_placed.at(static_cast<std::size_t>(c.id - LabHH));
    if (EqualRect(&place, &placed)) {
        if (restyled) InvalidateRect(h, nullptr, TRUE);
        return;
    }
    placed = place;
    // A label that moves or shrinks leaves the window to repaint what it
    // uncovered, which SetWindowPos sees to. The label itself is painted
    // anew: the text it already painted for the new width (as a static
    // control does when its text is set), copied to its new place, would
    // stay there with the right-aligned digits cut off at the old left edge.
    SetWindowPos(h, nullptr, left, top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

void repaintAll(HWND window) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

}  // namespace corvana::win32
