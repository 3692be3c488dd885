// SPDX-License-Identifier: MIT
#include "flatbutton.h"

#include <commctrl.h>

#include <iterator>

#include "contrast.h"

namespace corvana::win32 {
namespace {

constexpr UINT_PTR FlatSubclass = 1;

struct FlatState {
    bool hover = false;
    bool pressed = false;
    // While pressed: whether the mouse is still over the button.
    bool inside = false;
    // Space is held down on the focused button.
    bool spaceDown = false;
};

// The button class leaves its user data to the program.
FlatState *stateOf(HWND button) {
    return reinterpret_cast<FlatState *>(GetWindowLongPtrW(button, GWLP_USERDATA));
}

bool contains(HWND button, LPARAM point) {
    RECT client;
    GetClientRect(button, &client);
    const POINT p{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    return PtInRect(&client, p) != 0;
}

// Black or white, whichever contrasts more with `background`.
COLORREF inkOn(COLORREF background) {
    return blackReadsBetterOn({GetRValue(background), GetGValue(background), GetBValue(background)})
               ? RGB(0, 0, 0)
               : RGB(255, 255, 255);
}

// Every other pixel along the inside of `r`, as the system's focus rectangle.
void dottedFrame(HDC dc, const RECT &r, COLORREF ink) {
    for (LONG x = r.left; x < r.right; x += 2) {
        SetPixelV(dc, x, r.top, ink);
        SetPixelV(dc, x, r.bottom - 1, ink);
    }
    for (LONG y = r.top; y < r.bottom; y += 2) {
        SetPixelV(dc, r.left, y, ink);
        SetPixelV(dc, r.right - 1, y, ink);
    }
}

LRESULT CALLBACK flatProc(HWND button, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR data) {
    auto &st = *reinterpret_cast<FlatState *>(data);
    switch (msg) {
        case WM_MOUSEMOVE: {
            bool changed = false;
            if (!st.hover) {
                st.hover = changed = true;
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, button, 0};
                TrackMouseEvent(&track);
            }
            if (st.pressed && st.inside != contains(button, lParam)) {
                st.inside = !st.inside;
                changed = true;
            }
            if (changed) InvalidateRect(button, nullptr, FALSE);
            return 0;
        }
        case WM_MOUSELEAVE:
            st.hover = false;
            InvalidateRect(button, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // Not passed on: the button's own handling would take the focus.
            st.pressed = st.inside = true;
            SetCapture(button);
            InvalidateRect(button, nullptr, FALSE);
            return 0;
        case WM_LBUTTONUP: {
            if (!st.pressed) return 0;
            const bool click = contains(button, lParam);
            st.hover = click;
            ReleaseCapture();
            if (click)
                SendMessageW(GetParent(button), WM_COMMAND,
                             MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                             reinterpret_cast<LPARAM>(button));
            return 0;
        }
        case WM_CAPTURECHANGED:
            st.pressed = st.inside = false;
            InvalidateRect(button, nullptr, FALSE);
            return 0;
        case WM_KEYDOWN:
            if (wParam != VK_SPACE) break;
            // Pressed on the key's press, clicked on its release, as by the
            // mouse; the button class's own handling would capture the mouse.
            if (!st.spaceDown) {
                st.spaceDown = true;
                InvalidateRect(button, nullptr, FALSE);
            }
            return 0;
        case WM_KEYUP:
            if (wParam != VK_SPACE) break;
            if (st.spaceDown) {
                st.spaceDown = false;
                InvalidateRect(button, nullptr, FALSE);
                SendMessageW(GetParent(button), WM_COMMAND,
                             MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                             reinterpret_cast<LPARAM>(button));
            }
            return 0;
        case WM_KILLFOCUS:
            // A Space held while the focus moves on presses nothing.
            st.spaceDown = false;
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(button, flatProc, FlatSubclass);
            SetWindowLongPtrW(button, GWLP_USERDATA, 0);
            delete &st;
            break;
    }
    return DefSubclassProc(button, msg, wParam, lParam);
}

}  // namespace

void makeFlat(HWND button) {
    auto *state = new FlatState;
    SetWindowLongPtrW(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    SetWindowSubclass(button, flatProc, FlatSubclass, reinterpret_cast<DWORD_PTR>(state));
}

void drawFlat(const DRAWITEMSTRUCT &item, HFONT font, COLORREF text, COLORREF background) {
    const FlatState *st = stateOf(item.hwndItem);
    const bool sunken = st && ((st->pressed && st->inside) || st->spaceDown);
    const bool raised = st && !sunken && st->hover && !st->pressed;
    HDC dc = item.hDC;
    RECT r = item.rcItem;

    SetDCBrushColor(dc, background);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    if (sunken)
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    else if (raised)
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);

    wchar_t caption[16];
    const int length = GetWindowTextW(item.hwndItem, caption, static_cast<int>(std::size(caption)));
    if (sunken) OffsetRect(&r, 1, 1);
    const HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    DrawTextW(dc, caption, length, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);

    // Only Tab gives the button the focus, so its mark shows whether or not
    // the window has seen the keyboard yet (ODS_NOFOCUSRECT). DrawFocusRect
    // inverts, which vanishes on a mid grey: these dots take black or white,
    // whichever stands out on the window's colour, the alarm's red included.
    if (item.itemState & ODS_FOCUS) {
        RECT mark = item.rcItem;
        InflateRect(&mark, -2, -2);
        dottedFrame(dc, mark, inkOn(background));
    }
}

}  // namespace corvana::win32
