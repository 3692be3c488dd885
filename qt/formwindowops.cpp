// SPDX-License-Identifier: MIT
#include "formwindowops.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>

#include "accessibility.h"
#include "alarmattention.h"
#include "alarmnotification.h"
#include "alarmtone.h"
#include "appearance.h"
#include "deadlinetimer.h"
#include "formlayout.h"
#include "notificationsread.h"
#include "texts.h"
#include "ui_corvana.h"

namespace corvana::qt {
namespace {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A notification service answers within milliseconds; one that does not
// answer holds the window's request for attention back no longer than this.
constexpr int AttentionFallbackMs = 1000;

}  // namespace

FormWindowOps::FormWindowOps(QWidget &form, Ui::TMainForm &ui, DeadlineTimer &timerSec,
                             QTimer &timerBeep, Appearance &appearance, FormLayout &layout,
                             AlarmTone &tone, AlarmNotification &notification)
    : m_form(form),
      m_ui(ui),
      m_timerSec(timerSec),
      m_timerBeep(timerBeep),
      m_appearance(appearance),
      m_layout(layout),
      m_tone(tone),
      m_notification(notification) {
    m_attentionFallback.setSingleShot(true);
    m_attentionFallback.setInterval(AttentionFallbackMs);
    m_attentionFallback.callOnTimeout(&m_form, [this] { attentionDue(); });
    QObject::connect(&m_notification, &AlarmNotification::answered, &m_form,
                     [this] { attentionDue(); });
}

void FormWindowOps::setTimeField(TimeField field, std::string_view text) {
    QLabel *label = field == TimeField::Hours     ? m_ui.LabHH
                    : field == TimeField::Minutes ? m_ui.LabMM
                                                  : m_ui.LabSS;
    // The logic shows every field on every tick; a text that stays needs
    // no fitting, which for "100" hours measures a few condensed fonts.
    const QString shown = toQString(text);
    if (shown == label->text()) return;
    label->setText(shown);
    m_layout.fitToText(*label);
}

void FormWindowOps::setStartCaption(std::string_view caption) {
    m_ui.BtnStart->setText(toQString(caption));
    nameByCaption(*m_ui.BtnStart);
}

void FormWindowOps::setTimerEnabled(WindowTimer which, bool enabled) {
    if (which == WindowTimer::Sec) {
        m_timerSec.setEnabled(enabled);
        return;
    }
    QTimer &timer = m_timerBeep;
    // QTimer::start() on a running timer restarts its interval; the logic
    // expects a running timer to keep its phase.
    if (!enabled)
        timer.stop();
    else if (!timer.isActive())
        timer.start();
}

void FormWindowOps::setAlarmSounding(bool sounding) {
    if (!m_notice && !sounding) return;
    if (!m_notice) m_notice = new AlarmNotice(readerBar());
    const std::uint64_t alarm = ++m_alarmChanges;
    if (!sounding) return m_notice->setAlarm(false);
    // Said once: where the desktop's notification of the alarm is read
    // aloud, that says it, with the duration.
    askWhetherNotificationsAreRead(*m_notice, [this, alarm](bool read) {
        if (alarm == m_alarmChanges && !read) m_notice->setAlarm(true);
    });
}

void FormWindowOps::setWindowColour(WindowColour colour) { m_appearance.setColour(colour); }

bool FormWindowOps::muteChecked() const { return m_ui.CBMute->isChecked(); }

bool FormWindowOps::topChecked() const { return m_ui.CBTop->isChecked(); }

void FormWindowOps::checkTop() { m_ui.CBTop->setChecked(true); }

void FormWindowOps::setStayOnTop(bool onTop) {
    // Re-creating the native window (QWidget::setWindowFlags) would unmap and
    // map it again, which moves it and takes the focus; the flag on the
    // existing QWindow only changes its layer. The widget is told too, so a
    // later re-creation keeps the layer.
    m_form.overrideWindowFlags(m_form.windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop));
    if (QWindow *window = m_form.windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

void FormWindowOps::setTopShown(bool ticked) {
    {
        const QSignalBlocker notAClick(m_ui.CBTop);
        m_ui.CBTop->setChecked(ticked);
    }
    // Qt asks the window manager for a layer only when its own flag changes:
    // the flag follows the window manager, so that the next click is asked
    // for. What Qt asks now is what the window manager has done already.
    setStayOnTop(ticked);
}

void FormWindowOps::userAsked(const std::function<void()> &bring) {
    if (m_attention)
        m_attention->userAsked(bring);
    else
        bring();
}

void FormWindowOps::callAttention(bool on) {
    if (on) {
        // The notification first: GNOME Shell shows one banner at a time, and
        // a window asking for attention gets a banner of its own there,
        // without Stop, which would hold the alarm's back until the user
        // moves.
        m_attentionWaits = true;
        m_attentionFallback.start();
        // The display shows the full duration again by now.
        m_notification.show(
            toQString(texts::AlarmNotice),
            m_ui.LabHH->text() + u':' + m_ui.LabMM->text() + u':' + m_ui.LabSS->text());
        return;
    }
    m_attentionWaits = false;
    m_attentionFallback.stop();
    m_notification.close();
    if (m_attention) m_attention->setAlarm(false);
}

void FormWindowOps::attentionDue() {
    if (!m_attentionWaits) return;
    m_attentionWaits = false;
    m_attentionFallback.stop();
    if (!m_attention) m_attention = new AlarmAttention(m_form);
    m_attention->setAlarm(true);
}

void FormWindowOps::focusStartButton() {
    // On an inactive window this only sets the widget that gets the focus
    // when the window is activated.
    m_ui.BtnStart->setFocus(Qt::OtherFocusReason);
}

void FormWindowOps::beep(unsigned frequencyHz, unsigned durationMs) {
    m_tone.play(frequencyHz, durationMs);
}

void FormWindowOps::announce(std::string_view text) {
    delete m_announcement;
    m_announcement = new Announcement(readerBar(), toQString(text));
}

ReaderBar &FormWindowOps::readerBar() {
    if (!m_readerBar) m_readerBar = new ReaderBar(m_form);
    return *m_readerBar;
}

void FormWindowOps::showWarning(std::string_view title, std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, toQString(title), toQString(text), QMessageBox::Ok,
                    &m_form);
    box.setWindowModality(Qt::ApplicationModal);
    // A plain box: no message icon, and none on its button either.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.exec();
}

}  // namespace corvana::qt
