// SPDX-License-Identifier: MIT
#include "dpi.h"

namespace corvana::win32 {
namespace {

using GetDpiForSystemFn = UINT(WINAPI *)();
using GetDpiForWindowFn = UINT(WINAPI *)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI *)(LPRECT, DWORD, BOOL, DWORD, UINT);

// Looked up at run time: linked, they would keep the program from starting
// at all on Windows before 10 version 1607.
template <typename Fn>
Fn user32Function(const char *name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(user32, name)))
                  : nullptr;
}

struct DpiFunctions {
    GetDpiForSystemFn forSystem = user32Function<GetDpiForSystemFn>("GetDpiForSystem");
    GetDpiForWindowFn forWindow = user32Function<GetDpiForWindowFn>("GetDpiForWindow");
    AdjustWindowRectExForDpiFn adjustForDpi =
        user32Function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
};

const DpiFunctions &dpiFunctions() {
    static const DpiFunctions functions;
    return functions;
}

}  // namespace

UINT systemDpi() {
    const DpiFunctions &f = dpiFunctions();
    return f.forSystem ? f.forSystem() : fallback::screenDpi();
}

UINT windowDpi(HWND window) {
    const DpiFunctions &f = dpiFunctions();
    // Without the call the whole program is drawn at the system's DPI.
    if (const UINT dpi = f.forWindow ? f.forWindow(window) : 0) return dpi;
    return fallback::screenDpi();
}

void adjustWindowRectForDpi(RECT &rect, DWORD style, DWORD exStyle, UINT dpi) {
    const DpiFunctions &f = dpiFunctions();
    if (!f.adjustForDpi || !f.adjustForDpi(&rect, style, FALSE, exStyle, dpi))
        fallback::adjustWindowRect(rect, style, exStyle, dpi);
}

namespace fallback {

UINT screenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

void adjustWindowRect(RECT &rect, DWORD style, DWORD exStyle, UINT dpi) {
    // The border and title bar as the system measures them, at its DPI; a
    // window on a monitor of another DPI (Windows 8.1) gets them scaled.
    RECT frame{};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const auto scale = [system = static_cast<int>(screenDpi()), dpi](LONG length) {
        return MulDiv(length, static_cast<int>(dpi), system);
    };
    rect.left += scale(frame.left);
    rect.top += scale(frame.top);
    rect.right += scale(frame.right);
    rect.bottom += scale(frame.bottom);
}

}  // namespace fallback

}  // namespace corvana::win32
