// SPDX-License-Identifier: MIT
// Answers each line on standard input with one line of JSON describing the
// timer's windows as another program sees them: the main window's title,
// class, style and rectangles, every child's text, rectangle and check state,
// which control has the keyboard focus, the top-level windows the timer's
// process shows (the warning box among them) and those it has hidden or
// message-only. "box" reads the message box it shows where it has no
// console to answer on (boxprobe.h), "boxok" presses its OK first. "quit" ends it.
//
// Rectangles are screen coordinates, which under Wine are X root coordinates.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "boxprobe.h"
#include "controlids.h"
#include "msaaprobe.h"
#include "probejson.h"

namespace {

using corvana::probe::boolean;
using corvana::probe::classOf;
using corvana::probe::quoted;
using corvana::probe::textOf;
using corvana::win32::MainFormClass;
using corvana::win32::MainFormTitle;

// Left, top, width and height, not two corners: a RECT of 10, 20, 110, 70 becomes [10,20,100,50].
std::string rect(const RECT &r) {
    char out[96];
    std::snprintf(out, sizeof out, "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    return out;
}

std::string clientRect(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    // GetClientRect measures from the client area's own corner, so 300 by 200 arrives as 0, 0,
    // 300, 200. Mapped as two points, with that corner at 50, 80 on the screen, it becomes 50, 80,
    // 350, 280 and prints as [50,80,300,200].
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&r), 2);
    return rect(r);
}

std::string windowRect(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return rect(r);
}

std::string describeChild(HWND child) {
    const int id = GetDlgCtrlID(child);
    const wchar_t *name = corvana::win32::controlName(id);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    const std::wstring cls = classOf(child);
    // The name is null for an id that has none, and a std::wstring can't be built from null, so it
    // goes out as an empty string.
    std::string out = "{\"name\":" + quoted(name ? name : L"") + ",\"id\":" + std::to_string(id) +
                      ",\"class\":" + quoted(cls) + ",\"text\":" + quoted(textOf(child)) +
                      ",\"rect\":" + windowRect(child) +
                      ",\"visible\":" + boolean(IsWindowVisible(child)) +
                      ",\"tabstop\":" + boolean(style & WS_TABSTOP) +
                      ",\"style\":" + std::to_string(static_cast<unsigned long>(style));
    // The static's type is a number in the low bits, not a flag: SS_ICON is 3 and shares its bits
    // with SS_CENTER and SS_RIGHT, so the type has to be masked out before comparing.
    if (_wcsicmp(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
        // A message box keeps its icon's place even when it shows none.
        const LRESULT icon = SendMessageW(child, STM_GETICON, 0, 0);
        out += std::string(",\"icon\":") + boolean(icon != 0);
    }
    // Push buttons are of this class too and report false, as does a box in the indeterminate
    // state.
    if (_wcsicmp(cls.c_str(), L"Button") == 0) {
        const LRESULT check = SendMessageW(child, BM_GETCHECK, 0, 0);
        out += std::string(",\"checked\":") + boolean(check == BST_CHECKED);
    }
    return out + "}";
}

BOOL CALLBACK collectChild(HWND child, LPARAM out) {
    reinterpret_cast<std::vector<HWND> *>(out)->push_back(child);
    return TRUE;
}

std::vector<HWND> children(HWND window) {
    std::vector<HWND> out;
    // This walks all descendants, not just direct children; snapshot filters them by parent,
    // describeTop does not. It returns only when the walk is over, so the callbacks can write to
    // the local vector.
    EnumChildWindows(window, collectChild, reinterpret_cast<LPARAM>(&out));
    return out;
}

struct ProcessWindows {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK collectTop(HWND window, LPARAM data) {
    auto &p = *reinterpret_cast<ProcessWindows *>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == p.pid && IsWindowVisible(window)) p.found.push_back(window);
    return TRUE;
}

std::string describeTop(HWND window, HWND main) {
    std::string out =
        "{\"title\":" + quoted(textOf(window)) + ",\"class\":" + quoted(classOf(window)) +
        ",\"rect\":" + windowRect(window) + ",\"enabled\":" + boolean(IsWindowEnabled(window)) +
        ",\"owned_by_main\":" + boolean(GetWindow(window, GW_OWNER) == main) + ",\"children\":[";
    bool first = true;
    // The main window's controls are already under "controls" in snapshot, so its list stays empty
    // here. Hidden children are dropped, while snapshot keeps them with "visible" false.
    if (window != main) {
        for (HWND c : children(window)) {
            if (!IsWindowVisible(c)) continue;
            if (!first) out += ',';
            out += describeChild(c);
            first = false;
        }
    }
    return out + "]}";
}

BOOL CALLBACK collectHiddenTop(HWND window, LPARAM data) {
    auto &p = *reinterpret_cast<ProcessWindows *>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == p.pid && !IsWindowVisible(window)) p.found.push_back(window);
    return TRUE;
}

// The process's windows that nobody sees: hidden top-level ones and
// message-only ones, which EnumWindows leaves out. Libraries make such
// windows for their threads; one made on every tick would show here.
std::string hiddenWindows(DWORD pid) {
    ProcessWindows hidden{pid, {}};
    EnumWindows(collectHiddenTop, reinterpret_cast<LPARAM>(&hidden));
    const std::size_t topLevel = hidden.found.size();
    for (HWND w = nullptr; (w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr));) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == pid) hidden.found.push_back(w);
    }
    std::string out = "[";
    for (std::size_t i = 0; i < hidden.found.size(); ++i) {
        if (i) out += ',';
        out += "{\"class\":" + quoted(classOf(hidden.found[i])) +
               ",\"handle\":" + std::to_string(reinterpret_cast<std::uintptr_t>(hidden.found[i])) +
               ",\"message_only\":" + boolean(i >= topLevel) + "}";
    }
    return out + "]";
}

std::string snapshot() {
    HWND main = FindWindowW(MainFormClass, MainFormTitle);
    if (!main) return "{\"found\":false}";

    const LONG style = GetWindowLongW(main, GWL_STYLE);
    const LONG exStyle = GetWindowLongW(main, GWL_EXSTYLE);
    std::string out = "{\"found\":true,\"title\":" + quoted(textOf(main)) +
                      ",\"class\":" + quoted(classOf(main)) + ",\"window\":" + windowRect(main) +
                      ",\"client\":" + clientRect(main) +
                      ",\"enabled\":" + boolean(IsWindowEnabled(main)) +
                      ",\"maximizebox\":" + boolean(style & WS_MAXIMIZEBOX) +
                      ",\"minimizebox\":" + boolean(style & WS_MINIMIZEBOX) +
                      ",\"sizebox\":" + boolean(style & WS_THICKFRAME) +
                      ",\"topmost\":" + boolean(exStyle & WS_EX_TOPMOST);

    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    out += ",\"workarea\":" + rect(work);

    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(main, &pid);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    std::wstring focus;
    if (GetGUIThreadInfo(thread, &gui) && gui.hwndFocus) {
        const wchar_t *name = corvana::win32::controlName(GetDlgCtrlID(gui.hwndFocus));
        focus = GetParent(gui.hwndFocus) == main && name ? name
                : gui.hwndFocus == main                  ? L"MainForm"
                                                         : classOf(gui.hwndFocus);
    }
    out += ",\"focus\":" + quoted(focus);

    out += ",\"controls\":[";
    bool first = true;
    for (HWND c : children(main)) {
        if (GetParent(c) != main) continue;
        if (!first) out += ',';
        out += describeChild(c);
        first = false;
    }
    out += "],\"windows\":[";
    ProcessWindows tops{pid, {}};
    EnumWindows(collectTop, reinterpret_cast<LPARAM>(&tops));
    first = true;
    for (HWND w : tops.found) {
        if (!first) out += ',';
        out += describeTop(w, main);
        first = false;
    }
    return out + "],\"hidden\":" + hiddenWindows(pid) + "}";
}

}  // namespace

int wmain() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "quit") break;
        // Another program moving the timer into or out of the topmost layer.
        if (line == "topmost" || line == "notopmost") {
            if (HWND main = FindWindowW(MainFormClass, MainFormTitle))
                SetWindowPos(main, line == "topmost" ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        if (line == "box" || line == "boxok") {
            if (line == "boxok") corvana::probe::pressBoxOk();
            std::cout << corvana::probe::boxAnswer() << std::endl;
            continue;
        }
        if (const std::string answer = corvana::probe::accessibilityAnswer(line); !answer.empty()) {
            std::cout << answer << std::endl;
            continue;
        }
        std::cout << snapshot() << std::endl;
    }
    return 0;
}
