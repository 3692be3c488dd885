// SPDX-License-Identifier: MIT
#include "heldkeyguard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>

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
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto &key = *static_cast<QKeyEvent *>(event);
    const Press press{physicalKey(key), key.timestamp()};
    const Key seen{event->type(), press.key, press.timeMs};
    // Each key starts its way at a window (the platform's, or the copy the
    // screen reader's part of Qt posts there) and goes on to its widgets.
    if (watched->isWindowType()) {
        if (m_atWindow) m_taken.push_back(*m_atWindow);
        m_atWindow.reset();
        m_copyOnItsWay = false;
        const bool copy = !event->spontaneous() && press.timeMs == 0;
        const auto original =
            !copy ? m_taken.end() : std::find_if(m_taken.begin(), m_taken.end(), [&](const Key &k) {
                return k.type == seen.type && k.key == seen.key;
            });
        if (original != m_taken.end()) {
            // The keys taken before it get no copy: the reader kept them, as
            // Orca keeps its own commands. The key it copies has gone its
            // way: the box takes this one.
            m_taken.erase(m_taken.begin(), original + 1);
            takePending();
            m_copyOnItsWay = true;
            return false;
        }
        if (judge(seen.type, press, key.isAutoRepeat())) return true;
        if (event->spontaneous()) m_atWindow = seen;
        return false;
    }
    if (m_copyOnItsWay) return false;
    if (m_atWindow == seen) m_atWindow.reset();
    return judge(seen.type, press, key.isAutoRepeat());
}

bool HeldKeyGuard::judge(QEvent::Type type, const Press &press, bool repeat) {
    // One event passes here once for each object it is sent to (the box's
    // window, its focused button, their parents): the gate learns of a press
    // only once the press has gone its way, so that each of its stops is
    // told the same.
    if (m_pending && !(type == QEvent::KeyPress && *m_pending == press)) takePending();
    if (type == QEvent::KeyRelease)
        m_keys.release(press.key, press.timeMs, repeat);
    else if (m_keys.repeats(press.key, press.timeMs, repeat))
        return true;
    else
        m_pending = press;
    return false;
}

void HeldKeyGuard::takePending() {
    // The box takes the press (Enter closes it); held on, the key's repeats
    // and its release reach the window as a key that went down elsewhere.
    if (m_pending) m_keys.pressElsewhere(m_pending->key, m_pending->timeMs, false);
    m_pending.reset();
}

}  // namespace corvana::qt
