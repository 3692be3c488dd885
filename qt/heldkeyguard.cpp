// SPDX-License-Identifier: MIT
#include "heldkeyguard.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "virtualkey.h"

namespace corvana::qt {

HeldKeyGuard::HeldKeyGuard(KeyReleaseGate &keys) : m_keys(keys) {
    QCoreApplication::instance()->installEventFilter(this);
}

HeldKeyGuard::~HeldKeyGuard() {
    // The box closes on the press, which ends the guard before that press
    // has gone its whole way.
    takePending();
    QCoreApplication::instance()->removeEventFilter(this);
}

bool HeldKeyGuard::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto &key = *static_cast<QKeyEvent *>(event);
        const Press press{physicalKey(key), key.timestamp()};
        // One event passes here once for each object it is sent to (the
        // box's window, its focused button, their parents): the gate learns
        // of a press only once the press has gone its way, so that each of
        // its stops is told the same.
        if (m_pending && !(event->type() == QEvent::KeyPress && *m_pending == press)) takePending();
        if (event->type() == QEvent::KeyRelease)
            m_keys.release(press.key, press.timeMs, key.isAutoRepeat());
        else if (m_keys.repeats(press.key, press.timeMs, key.isAutoRepeat()))
            return true;
        else
            m_pending = press;
    }
    return QObject::eventFilter(watched, event);
}

void HeldKeyGuard::takePending() {
    // The box takes the press (Enter closes it); held on, the key's repeats
    // and its release reach the window as a key that went down elsewhere.
    if (m_pending) m_keys.pressElsewhere(m_pending->key, m_pending->timeMs, false);
    m_pending.reset();
}

}  // namespace corvana::qt
