// SPDX-License-Identifier: MIT
// Prints one line of JSON: what the timer's DPI functions answer, and what
// their fallbacks for older Windows answer on the same screen, for a hidden
// window of the timer's frame style. Windows that has the per-monitor calls
// (and Wine) answers both ways, so the fallbacks can be held to the real
// answers there.

#include <windows.h>

#include <cstdio>

#include "dpi.h"

namespace {

using namespace corvana::win32;

constexpr DWORD FrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

void printFrame(const char *name, const RECT &r) {
    std::printf("\"%s\":[%ld,%ld,%ld,%ld]", name, r.left, r.top, r.right, r.bottom);
}

}  // namespace

int main() {
    // As the timer's manifest makes it: drawn at the screen's real DPI.
    SetProcessDPIAware();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = L"CorvanaDpiCheck";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", FrameStyle, 0, 0, 100, 100, nullptr,
                                  nullptr, instance, nullptr);

    std::printf("{\"system\":%u,\"window\":%u,\"screen\":%u,\"frames\":[", systemDpi(),
                windowDpi(window), fallback::screenDpi());
    const UINT dpis[] = {96, 120, 144, 192};
    for (UINT dpi : dpis) {
        const RECT client{0, 0, 280, 40};
        RECT real = client, fallen = client;
        adjustWindowRectForDpi(real, FrameStyle, 0, dpi);
        fallback::adjustWindowRect(fallen, FrameStyle, 0, dpi);
        std::printf("%s{\"dpi\":%u,", dpi == dpis[0] ? "" : ",", dpi);
        printFrame("real", real);
        std::printf(",");
        printFrame("fallback", fallen);
        std::printf("}");
    }
    std::printf("]}\n");
    DestroyWindow(window);
    return 0;
}
