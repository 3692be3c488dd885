// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QWidget;

namespace corvana::qt {

class X11Window;
class ActivationRequest;
class WithdrawnRemap;

// Brings the window to the user while the alarm is on, wherever it is, and
// asks the desktop for attention, without taking the keyboard focus.
//
// On X11: a minimised window is mapped again (withdrawn and mapped anew where
// the window manager leaves it minimised: mutter), one on another workspace is put
// on every workspace for the alarm's length, and the urgency hint and
// _NET_WM_STATE_DEMANDS_ATTENTION are set. Acknowledging clears both and
// leaves the window on the workspace the user is on. On Wayland the
// compositor is asked, through xdg-activation, to mark the window as wanting
// attention; the compositor clears the mark when the window gets the focus,
// as nothing in Wayland lets the window withdraw it. Elsewhere only what
// Qt's public interface offers: a minimised window is shown again and the
// platform's alert is raised.
class AlarmAttention : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit AlarmAttention(QWidget &window);
    ~AlarmAttention() override;

    void setAlarm(bool on);
    // The user asked for the window (a click on the alarm's notification): it
    // takes the focus again at once, and bring, which asks the window manager
    // for it, runs once the window is mapped to be asked for.
    void userAsked(const std::function<void()> &bring);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void restoreInput();
    void remapIfStillIconic();

    QWidget &m_window;
    std::unique_ptr<X11Window> m_x11;
    std::unique_ptr<ActivationRequest> m_wayland;
    bool m_waylandChecked = false;
    bool m_on = false;
    // Put on every workspace by the alarm, so it goes back to one at its end.
    bool m_madeSticky = false;
    // Minimised at the alarm, so mapped again by it.
    bool m_mapped = false;
    // The window refuses the focus while the window manager maps it again or
    // moves it between workspaces.
    bool m_inputWithheld = false;
    QTimer m_inputFallback;
    // Runs while the window manager, done with the requests, leaves the state still.
    QTimer m_inputSettle;
    // Runs while the window manager, done with the requests, leaves the window minimised.
    QTimer m_stillIconic;
    std::unique_ptr<WithdrawnRemap> m_remap;
};

}  // namespace corvana::qt
