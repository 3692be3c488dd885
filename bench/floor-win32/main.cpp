// SPDX-License-Identifier: MIT
// One label in a window, counting down once a second from a SetTimer: the
// least a Win32 program that ticks pays under the same system. The window
// has the timer's size and the label the size of its digits.
#include <windows.h>

#include <cwchar>

namespace {

// wWinMain creates the window, and windowProc builds the label, font and timer in WM_CREATE,
// before CreateWindowExW returns. The message loop then delivers each WM_TIMER to windowProc,
// which rewrites the label, until WM_DESTROY posts the quit message that ends the loop.
constexpr UINT_PTR Tick = 1;
HWND label;
HFONT font;
int left = 99;

LRESULT CALLBACK windowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            label = CreateWindowExW(0, L"STATIC", L"99", WS_CHILD | WS_VISIBLE | SS_RIGHT, 8, 3, 40,
                                    33, window, nullptr, nullptr, nullptr);
            // A negative height asks for characters 27 units high, not counting internal leading.
            font = CreateFontW(-27, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH, L"Tahoma");
            // The label only borrows the font, which must outlive its use there.
            SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            SetTimer(window, Tick, 1000, nullptr);
            return 0;
        case WM_TIMER: {
            // Wraps from 0 to 99, so the text stays at two digits and fits the buffer with its
            // terminator.
            left = left > 0 ? left - 1 : 99;
            wchar_t text[4];
            std::swprintf(text, 4, L"%02d", left);
            SetWindowTextW(label, text);
            return 0;
        }
        case WM_DESTROY:
            KillTimer(window, Tick);
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index is passed plus one, so that index 0 is not taken for a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"Win32Floor";
    RegisterClassExW(&wc);
    RECT frame{0, 0, 280, 40};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // Turns the client size into the outer size; left and top can go negative, hence the
    // subtractions below.
    AdjustWindowRect(&frame, style, FALSE);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"Win32 floor", style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                  nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    MSG msg;
    // GetMessageW returns 0 on WM_QUIT and -1 on failure; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DeleteObject(font);
    return 0;
}
