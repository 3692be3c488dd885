// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>

class QWidget;

namespace corvana::qt {

// Ends the program, with exit status 0, when another client destroys its main
// window (`xdotool windowclose`, XDestroyWindow). Qt would run on without a
// window, and an alarm would then beep on with nothing left to stop it.
// Nothing is saved, as on an ordinary close. It acts only on X11.
class WindowGoneWatch : public QAbstractNativeEventFilter {
public:
    explicit WindowGoneWatch(QWidget &window);
    ~WindowGoneWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QWidget &m_window;
};

}  // namespace corvana::qt
