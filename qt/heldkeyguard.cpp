// SPDX-License-Identifier: MIT
#include "heldkeyguard.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "virtualkey.h"

namespace corvana {

HeldKeyGuard::HeldKeyGuard(KeyReleaseGate &keys) : m_keys(keys) {
    QCoreApplication::instance()->installEventFilter(this);
}

HeldKeyGuard::~HeldKeyGuard() { QCoreApplication::instance()->removeEventFilter(this); }

bool HeldKeyGuard::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto &key = *static_cast<QKeyEvent *>(event);
        const std::uint64_t physical = physicalKey(key);
        if (event->type() == QEvent::KeyRelease)
            m_keys.release(physical, key.timestamp(), key.isAutoRepeat());
        else if (m_keys.repeats(physical, key.timestamp(), key.isAutoRepeat()))
            return true;
        else
            // The box takes it (Enter closes it on its press); held on, its
            // repeats and its release reach the window as a key that went
            // down elsewhere.
            m_keys.pressElsewhere(physical, key.timestamp(), false);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvana
