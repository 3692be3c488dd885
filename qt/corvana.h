// SPDX-License-Identifier: MIT
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "alarmnotification.h"
#include "alarmtone.h"
#include "appearance.h"
#include "deadlinetimer.h"
#include "formlayout.h"
#include "formwindowops.h"
#include "heldkeyguard.h"
#include "keyreleasegate.h"
#include "x11/workarea.h"

namespace Ui {
class TMainForm;
}

namespace corvana::qt {

// The timer's one window. It owns the controls and the two timers and routes
// their events to the timer logic, which acts back through m_ops.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    // Plays the alarm through `tone`, or through the build's default output
    // when none is given.
    explicit TMainForm(std::unique_ptr<AlarmTone> tone = {}, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Shows the window centred on the available area of the primary monitor,
    // or beside the other timers' windows there (placeTimer).
    void showCentred();

    // A key whose press reached the program was found up, its release gone
    // to another window: `code` is its native scan code (the X keycode).
    void keyLetGoElsewhere(std::uint32_t code);

    // Handlers of the window's events, named after control and event.
    void FormKeyUp(std::uint16_t key);
    void BtnStartClick();
    void TimerSecTimer();
    void FormCreate();
    void FormActivate();
    void TimerBeepTimer();
    void BtnClearClick();
    void CBTopClick();
    void FormLayerChange(bool onTop);
    void CBTopKeyUp(std::uint16_t key);
    void CBMuteKeyUp(std::uint16_t key);
    // What the user does on the alarm's notification: Stop, a click on its body.
    void NotificationStopClick();
    void NotificationClick(const QString &activationToken);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // A key on a focused flat button; true when the button must not see it.
    bool buttonKey(const QKeyEvent &key);
    void pressKey(const QKeyEvent &event);
    bool releaseCounts(const QKeyEvent &event);
    void centre();
    void centreOnFrame();

    // First, so that its questions to the X server are answered while the
    // rest is built.
    WorkArea m_workArea;
    std::unique_ptr<Ui::TMainForm> m_ui;
    DeadlineTimer TimerSec{this};
    QTimer TimerBeep{this};
    std::unique_ptr<AlarmTone> m_tone;
    Appearance m_appearance;
    FormLayout m_layout;
    // Its thread and its bus start at the first alarm.
    AlarmNotification m_notification;
    FormWindowOps m_ops;
    KeyReleaseGate m_keys;
    std::optional<HeldKeyGuard> m_heldKeys;
    bool m_centreOnFrame = false;
};

}  // namespace corvana::qt
