// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <iterator>

#include "appearance.h"
#include "controlids.h"
#include "formdescription.h"

namespace corvana::win32 {

// A single fixed border, no maximise box; the children paint themselves.
inline constexpr DWORD FormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
inline constexpr DWORD FormExStyle = 0;

// Where the window and its controls go: the places of the form description
// at the window's DPI, each control with its font, and the time fields grown
// to fit their text.
class FormLayout {
public:
    explicit FormLayout(const Appearance &appearance) : m_appearance(appearance) {}
    FormLayout(const FormLayout &) = delete;
    FormLayout &operator=(const FormLayout &) = delete;
    ~FormLayout();

    // The window's size for a client area of the form's size at `dpi`.
    static SIZE fixedFrame(UINT dpi);
    // The window rectangle for a client area of the form's size at `dpi`,
    // centred on the work area of the primary monitor, or beside the other
    // timers' windows there (placeTimer).
    static RECT openingFrame(UINT dpi);

    // Creates the controls of the form description in `window`, each in the
    // look it describes; place() gives them their fonts and places.
    void createControls(HWND window);

    // Gives every control its font, which the appearance has made for `dpi`,
    // and its place at `dpi`.
    void place(UINT dpi);
    UINT dpi() const { return m_dpi; }

    // Sizes a time field to its text, never narrower than the form made it;
    // a right-aligned one keeps its right edge, so "100" hours grow left, as
    // far as the window's edge, and are condensed where that is too narrow.
    void fitToText(HWND label);

    // Kept from their creation: under Wine GetDlgItem asks the server about
    // every child in turn, and the fields are looked up on every tick.
    HWND control(int id) const {
        const auto at = static_cast<std::size_t>(id - LabHH);
        return at < m_controls.size() ? m_controls[at] : nullptr;
    }

private:
    void place(const ControlDescription &control);

    const Appearance &m_appearance;
    HWND m_window = nullptr;
    UINT m_dpi = 96;
    std::array<HWND, std::size(ControlNames)> m_controls{};
    // Where each control was last put.
    std::array<RECT, std::size(ControlNames)> m_placed{};
    // The condensed font a label shows its text in; none while the text
    // fits in the label's own font.
    struct Condensed {
        HFONT font = nullptr;
        int stretch = 100;
    };
    std::array<Condensed, std::size(ControlNames)> m_condensed{};
};

// Repaints the window with all its controls, all at once, so the screen
// never shows it half in one colour.
void repaintAll(HWND window);

}  // namespace corvana::win32
