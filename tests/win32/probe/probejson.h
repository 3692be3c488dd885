// SPDX-License-Identifier: MIT
#pragma once

// The bits of JSON the probe's answers are made of, and the window texts
// they carry.

#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace corvana::probe {

// Reads texts and class names from windows as UTF-16 and turns them into JSON string literals in
// UTF-8. quoted converts through narrow first and escapes afterwards, so it works on bytes.
inline std::string narrow(const std::wstring &wide) {
    if (wide.empty()) return {};
    // The first call only measures and the second fills. The size is passed explicitly, so no
    // terminator is counted and embedded nulls survive.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length,
                        nullptr, nullptr);
    return out;
}

inline std::string quoted(const std::wstring &text) {
    std::string out = "\"";
    for (char c : narrow(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

inline const char *boolean(bool b) { return b ? "true" : "false"; }

// WM_GETTEXT, which answers for windows of other processes too.
inline std::wstring textOf(HWND window) {
    // A longer text is cut to 511 characters and the terminator.
    wchar_t buffer[512];
    const LRESULT length =
        SendMessageW(window, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer));
    return std::wstring(buffer, static_cast<std::size_t>(length));
}

inline std::wstring classOf(HWND window) {
    wchar_t buffer[256];
    const int length = GetClassNameW(window, buffer, static_cast<int>(std::size(buffer)));
    return std::wstring(buffer, static_cast<std::size_t>(length));
}

}  // namespace corvana::probe
