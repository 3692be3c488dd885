// SPDX-License-Identifier: MIT
#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>

#include "windowops.h"

class QWidget;

namespace Ui {
class TMainForm;
}

namespace corvana::qt {

class AlarmAttention;
class AlarmNotice;
class Announcement;
class ReaderBar;
class AlarmNotification;
class AlarmTone;
class Appearance;
class DeadlineTimer;
class FormLayout;

// The window operations of the timer logic, carried out on the main form's
// widgets, its two timers and the alarm tone.
class FormWindowOps : public WindowOps {
public:
    FormWindowOps(QWidget &form, Ui::TMainForm &ui, DeadlineTimer &timerSec, QTimer &timerBeep,
                  Appearance &appearance, FormLayout &layout, AlarmTone &tone,
                  AlarmNotification &notification);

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

    // The user asked for the window: bring runs once the alarm lets it take the focus.
    void userAsked(const std::function<void()> &bring);

private:
    // The window asks the desktop for attention once the alarm's notification is there.
    void attentionDue();
    ReaderBar &readerBar();

    QWidget &m_form;
    Ui::TMainForm &m_ui;
    DeadlineTimer &m_timerSec;
    QTimer &m_timerBeep;
    Appearance &m_appearance;
    FormLayout &m_layout;
    AlarmTone &m_tone;
    AlarmNotification &m_notification;
    // Made at the first alarm, so that it comes last in the reader bar.
    AlarmNotice *m_notice = nullptr;
    // Counts the alarm's starts and ends, so that a late answer about the
    // notification service is dropped.
    std::uint64_t m_alarmChanges = 0;
    // The last sentence told to a screen reader.
    Announcement *m_announcement = nullptr;
    // Made with the first sentence, after the controls in the reading order.
    ReaderBar *m_readerBar = nullptr;
    // Made at the first alarm: nothing of theirs runs at start-up.
    AlarmAttention *m_attention = nullptr;
    // The alarm is on and the window has not asked for attention yet.
    bool m_attentionWaits = false;
    // How long the window waits for a notification service that does not answer.
    QTimer m_attentionFallback;
};

}  // namespace corvana::qt
