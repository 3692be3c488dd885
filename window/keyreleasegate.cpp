// SPDX-License-Identifier: MIT
#include "keyreleasegate.h"

#include <QKeyEvent>

namespace corvana {
namespace {

// The physical key where the platform names it, so that a modifier that
// changes between press and release (Shift+2 going down as '@') still pairs.
quint64 identity(const QKeyEvent &event) {
    if (event.nativeScanCode() != 0) return event.nativeScanCode();
    return (quint64{1} << 32) | static_cast<quint32>(event.key());
}

}  // namespace

void KeyReleaseGate::press(const QKeyEvent &event) { m_down.insert(identity(event)); }

bool KeyReleaseGate::release(const QKeyEvent &event) {
    if (event.isAutoRepeat()) return false;
    return m_down.remove(identity(event));
}

}  // namespace corvana
