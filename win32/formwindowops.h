// SPDX-License-Identifier: MIT
#pragma once

#include "windowops.h"

namespace corvana::win32 {

class TMainForm;

// The window operations of the timer logic on the Win32 main window.
class FormWindowOps final : public WindowOps {
public:
    explicit FormWindowOps(TMainForm &form) : m_form(form) {}

    void setTimeField(TimeField field, std::string_view text) override;
    void setStartCaption(std::string_view caption) override;
    void setTimerEnabled(WindowTimer timer, bool enabled) override;
    void setWindowColour(WindowColour colour) override;
    void setAlarmSounding(bool sounding) override;
    bool muteChecked() const override;
    bool topChecked() const override;
    void checkTop() override;
    void setStayOnTop(bool onTop) override;
    void callAttention(bool on) override;
    void beep(unsigned frequencyHz, unsigned durationMs) override;
    void showWarning(std::string_view title, std::string_view text) override;

private:
    TMainForm &m_form;
};

}  // namespace corvana::win32
