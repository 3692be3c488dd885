// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include "windowops.h"

namespace corvana::win32 {

class Appearance;
class DeadlineTimer;
class FormLayout;
class WaveOutTone;

// Sent to the main window while it is inactive: the control in WPARAM gets
// the focus when the window is next activated.
inline constexpr UINT FocusOnActivation = WM_APP + 2;

// The window operations of the timer logic, carried out on the main window's
// controls, its two timers and the alarm tone.
class FormWindowOps final : public WindowOps {
public:
    FormWindowOps(HWND window, DeadlineTimer &timerSec, DeadlineTimer &timerBeep,
                  Appearance &appearance, FormLayout &layout, WaveOutTone &tone);

    void setTimeField(TimeField field, std::string_view text) override;
    void setStartCaption(std::string_view caption) override;
    void setTimerEnabled(WindowTimer timer, bool enabled) override;
    void setWindowColour(WindowColour colour) override;
    void setAlarmSounding(bool sounding) override;
    bool muteChecked() const override;
    bool topChecked() const override;
    void checkTop() override;
    void setStayOnTop(bool onTop) override;
    void setTopShown(bool ticked) override;
    void callAttention(bool on) override;
    void focusStartButton() override;
    void beep(unsigned frequencyHz, unsigned durationMs) override;
    void announce(std::string_view text) override;
    void showWarning(std::string_view title, std::string_view text) override;

private:
    HWND control(int id) const;

    HWND m_window;
    DeadlineTimer &m_timerSec;
    DeadlineTimer &m_timerBeep;
    Appearance &m_appearance;
    FormLayout &m_layout;
    WaveOutTone &m_tone;
};

}  // namespace corvana::win32
