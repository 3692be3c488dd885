// SPDX-License-Identifier: MIT
#include "corvana.h"

#include <QKeyEvent>
#include <QScreen>

#include "accessibility.h"
#include "alarm.h"
#include "alarmtone.h"
#include "bringtofront.h"
#include "buttons.h"
#include "keyentry.h"
#include "physicalkey.h"
#include "timerstate.h"
#include "ui_corvana.h"
#include "virtualkey.h"
#include "wayland/toplayer.h"
#include "x11/othertimers.h"

namespace corvana::qt {
namespace {

using namespace Qt::StringLiterals;

constexpr int BeepInterval = 500;

// Keys besides Space that a platform theme may let press a focused button:
// Qt's default adds Select, GNOME's and GTK's Return and keypad Enter too.
bool pressesButtonsBesidesSpace(const QKeyEvent &key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Select;
}

}  // namespace

TMainForm::TMainForm(std::unique_ptr<AlarmTone> tone, QWidget *parent)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::TMainForm>()),
      m_tone(tone ? std::move(tone) : createAlarmTone()),
      m_appearance(*this, *m_ui),
      m_layout(*m_ui),
      m_ops(*this, *m_ui, TimerSec, TimerBeep, m_appearance, m_layout, *m_tone, m_notification) {
    installAccessibility(staticMetaObject);
    m_ui->setupUi(this);
    // The controls sit at fixed places and the time reads hours first in
    // every language: a right-to-left direction (Qt's -reverse) would only
    // push the boxes' captions past the window's right edge.
    setLayoutDirection(Qt::LeftToRight);
    m_appearance.apply();
    m_layout.apply();
    // A fixed single border with minimise and close but no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());

    // Coarse timers may fire up to 5 % early or late; the beat of the tone
    // wants each tick on its due time. It is not kept to real time like
    // TimerSec: after a freeze one late tick is enough, not a burst of tones.
    TimerSec.setObjectName(u"TimerSec"_s);
    TimerBeep.setObjectName(u"TimerBeep"_s);
    TimerBeep.setTimerType(Qt::PreciseTimer);
    TimerBeep.setInterval(BeepInterval);

    connect(m_ui->BtnStart, &QToolButton::clicked, this, &TMainForm::BtnStartClick);
    connect(m_ui->BtnClear, &QToolButton::clicked, this, &TMainForm::BtnClearClick);
    connect(&TimerSec, &DeadlineTimer::timeout, this, &TMainForm::TimerSecTimer);
    connect(&TimerBeep, &QTimer::timeout, this, &TMainForm::TimerBeepTimer);
    connect(&m_notification, &AlarmNotification::stopClicked, this,
            &TMainForm::NotificationStopClick);
    connect(&m_notification, &AlarmNotification::clicked, this, &TMainForm::NotificationClick);
    // toggled, not clicked: ticking the box from code must run the handler too.
    connect(m_ui->CBTop, &QCheckBox::toggled, this, &TMainForm::CBTopClick);
    m_ui->CBTop->installEventFilter(this);
    m_ui->CBMute->installEventFilter(this);
    m_ui->BtnStart->installEventFilter(this);
    m_ui->BtnClear->installEventFilter(this);
    m_ui->CBTop->setFocus();
    for (QAbstractButton *control : {static_cast<QAbstractButton *>(m_ui->BtnStart),
                                     static_cast<QAbstractButton *>(m_ui->BtnClear),
                                     static_cast<QAbstractButton *>(m_ui->CBTop),
                                     static_cast<QAbstractButton *>(m_ui->CBMute)})
        nameByCaption(*control);
    explainMissingTopLayer(*m_ui->CBTop);
    describeWindow(*this);

    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate() { corvana::FormCreate(); }

void TMainForm::FormActivate() { corvana::FormActivate(m_ops); }
void TMainForm::FormKeyUp(std::uint16_t key) { ProcessKey(m_ops, key); }
void TMainForm::CBTopKeyUp(std::uint16_t key) { ProcessKey(m_ops, key); }
void TMainForm::CBMuteKeyUp(std::uint16_t key) { ProcessKey(m_ops, key); }
void TMainForm::BtnStartClick() { corvana::BtnStartClick(m_ops); }
void TMainForm::BtnClearClick() { corvana::BtnClearClick(m_ops); }
void TMainForm::TimerSecTimer() { corvana::TimerSecTimer(m_ops); }
void TMainForm::TimerBeepTimer() { corvana::TimerBeepTimer(m_ops); }
void TMainForm::CBTopClick() { corvana::CBTopClick(m_ops); }
void TMainForm::FormLayerChange(bool onTop) { corvana::FormLayerChange(m_ops, onTop); }
void TMainForm::NotificationStopClick() { corvana::NotificationStopClick(m_ops); }
// The user asked for the window: it comes with the keyboard focus, even while
// the alarm would still have it refuse the focus.
void TMainForm::NotificationClick(const QString &activationToken) {
    m_ops.userAsked([this, activationToken] { bringToFront(*this, activationToken); });
}

bool TMainForm::event(QEvent *event) {
    // The warning box blocks the window while it is open: a key held since
    // before it opened must not close it.
    if (event->type() == QEvent::WindowBlocked && !m_heldKeys) m_heldKeys.emplace(m_keys);
    if (event->type() == QEvent::WindowUnblocked) m_heldKeys.reset();
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QWidget::event(event);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    const auto &key = *static_cast<QKeyEvent *>(event);
    if (watched == m_ui->BtnStart || watched == m_ui->BtnClear) return buttonKey(key);
    if (event->type() == QEvent::KeyPress) {
        pressKey(key);
    } else if (releaseCounts(key)) {
        // The gate consumes the press, so when the box ignores the release
        // and Qt hands it on to the form, it is not counted twice.
        if (watched == m_ui->CBTop)
            CBTopKeyUp(virtualKeyCode(key));
        else if (watched == m_ui->CBMute)
            CBMuteKeyUp(virtualKeyCode(key));
    }
    // Enter only starts a run, whatever the theme says, so the boxes never
    // see it. They see every other key: Space toggles them, Tab moves the focus.
    return pressesButtonsBesidesSpace(key) || QWidget::eventFilter(watched, event);
}

bool TMainForm::buttonKey(const QKeyEvent &key) {
    // A focused button keeps Space, which presses it. The keys a theme may
    // add to Space are the form's, as on a box: Enter only starts. Every
    // other key the button passes up to the form by itself.
    if (!pressesButtonsBesidesSpace(key)) return false;
    if (key.type() == QEvent::KeyPress)
        pressKey(key);
    else if (releaseCounts(key))
        FormKeyUp(virtualKeyCode(key));
    return true;
}

void TMainForm::keyPressEvent(QKeyEvent *event) {
    pressKey(*event);
    QWidget::keyPressEvent(event);
}

void TMainForm::keyReleaseEvent(QKeyEvent *event) {
    if (releaseCounts(*event)) FormKeyUp(virtualKeyCode(*event));
    QWidget::keyReleaseEvent(event);
}

void TMainForm::keyLetGoElsewhere(std::uint32_t code) {
    m_keys.letGoElsewhere(physicalKeyName(code, 0));
}

void TMainForm::pressKey(const QKeyEvent &event) {
    m_keys.press(physicalKey(event), event.timestamp(), event.isAutoRepeat());
}

bool TMainForm::releaseCounts(const QKeyEvent &event) {
    return m_keys.release(physicalKey(event), event.timestamp(), event.isAutoRepeat());
}

void TMainForm::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ApplicationPaletteChange) m_appearance.refresh();
    QWidget::changeEvent(event);
}

void TMainForm::resizeEvent(QResizeEvent *event) {
    // Some compositors impose their own size (sway: at least 50 px high).
    m_layout.place(size());
    QWidget::resizeEvent(event);
}

void TMainForm::showCentred() {
    centre();
    m_centreOnFrame = true;
    show();
}

void TMainForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, &TMainForm::centreOnFrame);
}

void TMainForm::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    centreOnFrame();
}

void TMainForm::centreOnFrame() {
    // The frame is only known once the window manager has framed the window,
    // which it reports with a move: centre once more by the real frame then.
    if (!m_centreOnFrame || frameGeometry().size() == size()) return;
    m_centreOnFrame = false;
    centre();
}

void TMainForm::centre() {
    // On the primary monitor's work area (below its top bar, above its
    // panel), as on Windows, wherever the pointer is. Not the window's own
    // screen: before it is shown that is the one at its place, 0,0, which
    // need not be the primary. Beside the timers already open, so that a
    // second one does not hide the first.
    const QRect area =
        m_workArea.primary().value_or(QGuiApplication::primaryScreen()->availableGeometry());
    const QSize frame = frameGeometry().size();
    const std::vector<ScreenRect> others = otherTimerFrames(*this);
    const ScreenRect place = placeTimer({area.x(), area.y(), area.width(), area.height()},
                                        frame.width(), frame.height(), others, TimerGap);
    move(place.x, place.y);
}

}  // namespace corvana::qt
