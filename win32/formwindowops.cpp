// SPDX-License-Identifier: MIT
#include "formwindowops.h"

#include <windows.h>
// After windows.h.
#include <shobjidl.h>

#include <iterator>
#include <string>

#include "accessibility.h"
#include "alarm.h"
#include "appearance.h"
#include "controlids.h"
#include "deadlinetimer.h"
#include "formlayout.h"
#include "waveouttone.h"
#include "widetext.h"

namespace corvana::win32 {
namespace {

int fieldId(TimeField field) {
    switch (field) {
        case TimeField::Hours:
            return LabHH;
        case TimeField::Minutes:
            return LabMM;
        case TimeField::Seconds:
            break;
    }
    return LabSS;
}

bool checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Some window managers (openbox) give the focus to a window that leaves the
// iconic state, and under Wine the window can turn the focus down only while
// it cannot be activated at all. So a restored window refuses activation
// while it settles: longer than a window manager takes to answer the restore,
// shorter than a user takes to reach for the window.
constexpr UINT_PTR SettlingTimer = 0x5253;
constexpr UINT SettlingMs = 1500;

void allowActivation(HWND window) {
    KillTimer(window, SettlingTimer);
    const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (!(ex & WS_EX_NOACTIVATE)) return;
    SetWindowLongPtrW(window, GWL_EXSTYLE, ex & ~WS_EX_NOACTIVATE);
    // The style counts (for the taskbar too) once the frame is told of it.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The taskbar button (under X: _NET_WM_STATE_DEMANDS_ATTENTION) flashes
// until the window is brought to the front or the call is withdrawn.
void flash(HWND window, bool on) {
    const DWORD flags = on ? FLASHW_ALL | FLASHW_TIMERNOFG : FLASHW_STOP;
    FLASHWINFO info{sizeof info, window, flags, 0, 0};
    FlashWindowEx(&info);
}

// Windows' virtual desktops: a window on another desktop than the user's
// moves to the user's, which is the foreground window's (nothing names the
// current desktop). It stays there after the alarm. Where there are none
// (before Windows 10, under Wine) nothing happens.
void bringToUsersDesktop(HWND window) {
    HWND user = GetForegroundWindow();
    if (!user || user == window) return;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com) && com != RPC_E_CHANGED_MODE) return;
    IVirtualDesktopManager *desktops = nullptr;
    if (SUCCEEDED(CoCreateInstance(__uuidof(VirtualDesktopManager), nullptr, CLSCTX_ALL,
                                   __uuidof(IVirtualDesktopManager),
                                   reinterpret_cast<void **>(&desktops)))) {
        BOOL here = TRUE;
        GUID desktop{};
        if (SUCCEEDED(desktops->IsWindowOnCurrentVirtualDesktop(window, &here)) && !here &&
            SUCCEEDED(desktops->GetWindowDesktopId(user, &desktop)) && desktop != GUID{})
            desktops->MoveWindowToDesktop(window, desktop);
        desktops->Release();
    }
    if (SUCCEEDED(com)) CoUninitialize();
}

void CALLBACK settled(HWND window, UINT, UINT_PTR, DWORD) {
    allowActivation(window);
    // Asked again now that it is an ordinary window: some window managers
    // (fluxbox) pass over a call from a window that is just leaving the
    // iconic state.
    flash(window, true);
}

void refuseActivation(HWND window) {
    SetWindowLongPtrW(window, GWL_EXSTYLE,
                      GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_NOACTIVATE);
    SetTimer(window, SettlingTimer, SettlingMs, settled);
}

}  // namespace

FormWindowOps::FormWindowOps(HWND window, DeadlineTimer &timerSec, DeadlineTimer &timerBeep,
                             Appearance &appearance, FormLayout &layout, WaveOutTone &tone)
    : m_window(window),
      m_timerSec(timerSec),
      m_timerBeep(timerBeep),
      m_appearance(appearance),
      m_layout(layout),
      m_tone(tone) {}

HWND FormWindowOps::control(int id) const { return m_layout.control(id); }

void FormWindowOps::setTimeField(TimeField field, std::string_view text) {
    const int id = fieldId(field);
    HWND label = control(id);
    const std::wstring wide = widen(text);
    // The logic shows every field on every tick. Unlike a Qt label, a window
    // given its own text again repaints, and under Wine each repaint and
    // move is a round trip to the server that wakes the program.
    wchar_t shown[16];
    if (GetWindowTextW(label, shown, static_cast<int>(std::size(shown))) ==
            static_cast<int>(wide.size()) &&
        wide == shown)
        return;
    SetWindowTextW(label, wide.c_str());
    m_layout.fitToText(label);
    fieldChanged(label);
}

void FormWindowOps::announce(std::string_view text) {
    corvana::win32::announce(m_window, widen(text));
}

void FormWindowOps::setStartCaption(std::string_view caption) {
    SetWindowTextW(control(BtnStart), widen(caption).c_str());
}

void FormWindowOps::setTimerEnabled(WindowTimer timer, bool enabled) {
    (timer == WindowTimer::Sec ? m_timerSec : m_timerBeep).setEnabled(enabled);
}

void FormWindowOps::setAlarmSounding(bool sounding) {
    // The device is open only around an alarm: from half a second before its
    // first tone, so that tone is not late, to a while after its last.
    if (sounding)
        m_tone.prepare(ToneFrequencyHz, ToneDurationMs);
    else
        m_tone.release();
}

void FormWindowOps::setWindowColour(WindowColour colour) {
    if (colour == m_appearance.colour()) return;
    m_appearance.setColour(colour);
    repaintAll(m_window);
}

bool FormWindowOps::muteChecked() const { return checked(control(CBMute)); }

bool FormWindowOps::topChecked() const { return checked(control(CBTop)); }

void FormWindowOps::checkTop() {
    HWND box = control(CBTop);
    if (checked(box)) return;
    // BM_SETCHECK does not notify; a change made in code tells the window as
    // a click by the user does, so the click handler runs.
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(CBTop, BN_CLICKED),
                 reinterpret_cast<LPARAM>(box));
}

void FormWindowOps::setStayOnTop(bool onTop) {
    SetWindowPos(m_window, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void FormWindowOps::setTopShown(bool ticked) {
    // BM_SETCHECK does not notify: the click handler stays out of it. The
    // window is in that layer already.
    SendMessageW(control(CBTop), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void FormWindowOps::callAttention(bool on) {
    HWND window = m_window;
    if (on) bringToUsersDesktop(window);
    if (on && IsIconic(window)) {
        // Back where it was, above the others, with the keyboard focus left
        // in the window that has it.
        refuseActivation(window);
        ShowWindow(window, SW_SHOWNOACTIVATE);
    } else if (!on) {
        allowActivation(window);
    }
    // Under Wine the call reaches the window manager only from a mapped
    // window, hence after the restore.
    flash(window, on);
    if (on) announceAlarm(window);
}

void FormWindowOps::focusStartButton() {
    // SetFocus would activate an inactive window and take the keyboard from
    // the program the user is in: the window keeps it for its activation.
    if (GetActiveWindow() == m_window)
        SetFocus(control(BtnStart));
    else
        SendMessageW(m_window, FocusOnActivation, reinterpret_cast<WPARAM>(control(BtnStart)), 0);
}

void FormWindowOps::beep(unsigned frequencyHz, unsigned durationMs) {
    m_tone.play(frequencyHz, durationMs);
}

void FormWindowOps::showWarning(std::string_view title, std::string_view text) {
    // Owned by the main window, which it disables while it is open.
    MessageBoxW(m_window, widen(text).c_str(), widen(title).c_str(), MB_OK);
}

}  // namespace corvana::win32
