// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>

#include "appearance.h"
#include "controlids.h"
#include "deadlinetimer.h"
#include "formlayout.h"
#include "formwindowops.h"
#include "keyreleasegate.h"
#include "waveouttone.h"

namespace corvana::win32 {

// The main window: its controls come from the form description, its events
// go to the handlers below, and the timer logic reaches it through
// FormWindowOps.
class TMainForm {
public:
    TMainForm() = default;
    TMainForm(const TMainForm &) = delete;
    TMainForm &operator=(const TMainForm &) = delete;

    // Registers the window class and creates the window with its controls,
    // centred on the work area (beside the timers already open) and not yet
    // shown; false when that fails.
    bool create(HINSTANCE instance);
    void show(int showCommand);

    // Handlers, named after their control and event.
    void FormCreate();
    void FormActivate();
    void FormKeyUp(std::uint16_t key);
    void BtnStartClick();
    void TimerSecTimer();
    void TimerBeepTimer();
    void BtnClearClick();
    void CBTopClick();
    void FormLayerChange(bool onTop);
    void CBTopKeyUp(std::uint16_t key);
    void CBMuteKeyUp(std::uint16_t key);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    // Keys on the boxes and the buttons: Tab, and releases for the logic.
    static LRESULT CALLBACK controlProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR form);
    // Moves the focus on from `control` to the next in tab order, or back
    // to the one before it while Shift is held.
    void tabFrom(HWND control);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);

    void loadDescription();
    void applyDpi(UINT dpi);
    HWND control(int id) const { return m_layout.control(id); }
    // Key presses and releases of the window and its boxes; true when a
    // release ends a press that reached the window.
    void keyDown(WPARAM vk, LPARAM flags);
    bool keyUp(WPARAM vk, LPARAM flags);
    void onCommand(int id, int code);
    void onResume();

    HWND m_window = nullptr;
    // The control that had the focus when the window was last deactivated.
    HWND m_focus = nullptr;
    // Where the window last was with its own size, to go back to.
    std::optional<POINT> m_fixedPlace;
    Appearance m_appearance;
    FormLayout m_layout{m_appearance};
    WaveOutTone m_tone;
    KeyReleaseGate m_keys;
    std::unique_ptr<DeadlineTimer> m_timerSec;
    std::unique_ptr<DeadlineTimer> m_timerBeep;
    // Made with the timers, once the window is there.
    std::unique_ptr<FormWindowOps> m_ops;
};

}  // namespace corvana::win32
