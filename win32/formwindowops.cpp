// SPDX-License-Identifier: MIT
#include "formwindowops.h"

#include <windows.h>

#include "alarm.h"
#include "corvana.h"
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

}  // namespace

void FormWindowOps::setTimeField(TimeField field, std::string_view text) {
    const int id = fieldId(field);
    SetWindowTextW(m_form.control(id), widen(text).c_str());
    m_form.layout(id);
}

void FormWindowOps::setStartCaption(std::string_view caption) {
    SetWindowTextW(m_form.control(BtnStart), widen(caption).c_str());
}

void FormWindowOps::setTimerEnabled(WindowTimer timer, bool enabled) {
    if (timer == WindowTimer::Sec) {
        m_form.m_timerSec->setEnabled(enabled);
        return;
    }
    const bool was = m_form.m_timerBeep->enabled();
    m_form.m_timerBeep->setEnabled(enabled);
    // The device is open only around an alarm: from half a second before its
    // first tone, so that tone is not late, to a while after its last.
    if (enabled && !was)
        m_form.m_tone.prepare(ToneFrequencyHz, ToneDurationMs);
    else if (!enabled)
        m_form.m_tone.release();
}

void FormWindowOps::setWindowColour(WindowColour colour) {
    if (colour == m_form.m_appearance.colour()) return;
    m_form.m_appearance.setColour(colour);
    m_form.repaintAll();
}

bool FormWindowOps::muteChecked() const { return checked(m_form.control(CBMute)); }

bool FormWindowOps::topChecked() const { return checked(m_form.control(CBTop)); }

void FormWindowOps::checkTop() {
    HWND box = m_form.control(CBTop);
    if (checked(box)) return;
    // BM_SETCHECK does not notify; a change made in code runs the click
    // handler as a click by the user does.
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    m_form.CBTopClick();
}

void FormWindowOps::setStayOnTop(bool onTop) {
    SetWindowPos(m_form.m_window, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void FormWindowOps::callAttention(bool) {}

void FormWindowOps::beep(unsigned frequencyHz, unsigned durationMs) {
    m_form.m_tone.play(frequencyHz, durationMs);
}

void FormWindowOps::showWarning(std::string_view title, std::string_view text) {
    // Owned by the main window, which it disables while it is open.
    MessageBoxW(m_form.m_window, widen(text).c_str(), widen(title).c_str(), MB_OK);
}

}  // namespace corvana::win32
