// SPDX-License-Identifier: MIT
#include "boxprobe.h"

#include <windows.h>

#include <string>

#include "probejson.h"

namespace corvana::probe {
namespace {

std::wstring fullText(HWND window) {
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got =
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

// The message box's text is its static control without the icon's style.
HWND textControl(HWND box) {
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (_wcsicmp(classOf(c).c_str(), L"Static") != 0) continue;
        if ((GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
        if (!fullText(c).empty()) return c;
    }
    return nullptr;
}

int textWidth(HDC dc, HFONT font, const std::wstring &text, UINT flags) {
    const HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT);
    SelectObject(dc, old);
    return r.right - r.left;
}

}  // namespace

std::string boxAnswer() {
    HWND box = FindWindowW(L"#32770", L"Corvana Timer");
    if (!box || !IsWindowVisible(box)) return "{\"found\":false}";
    HWND text = textControl(box);
    if (!text) return "{\"found\":false}";
    RECT window{}, client{};
    GetWindowRect(box, &window);
    GetWindowRect(text, &client);
    HDC dc = GetDC(text);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    // A box sets its text in the message font, which its control may not say.
    auto font = reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0));
    const HFONT messageFont = CreateFontIndirectW(&metrics.lfMessageFont);
    if (!font) font = messageFont;
    const std::wstring shown = fullText(text);
    // What its lines need without being wrapped again.
    const int needed = textWidth(dc, font, shown, DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX);
    // What the title needs in the caption font, with the caption's icon and
    // its three buttons beside it.
    const HFONT captionFont = CreateFontIndirectW(&metrics.lfCaptionFont);
    const int title = textWidth(dc, captionFont, L"Corvana Timer", DT_SINGLELINE | DT_NOPREFIX) +
                      GetSystemMetrics(SM_CXSMICON) + 3 * GetSystemMetrics(SM_CXSIZE) +
                      4 * GetSystemMetrics(SM_CXFRAME);
    DeleteObject(captionFont);
    DeleteObject(messageFont);
    ReleaseDC(text, dc);
    return "{\"found\":true,\"text\":" + quoted(shown) +
           ",\"text_width\":" + std::to_string(client.right - client.left) +
           ",\"text_needs\":" + std::to_string(needed) +
           ",\"width\":" + std::to_string(window.right - window.left) +
           ",\"title_needs\":" + std::to_string(title) + "}";
}

void pressBoxOk() {
    if (HWND box = FindWindowW(L"#32770", L"Corvana Timer")) PostMessageW(box, WM_COMMAND, IDOK, 0);
}

}  // namespace corvana::probe
