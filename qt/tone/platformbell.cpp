// SPDX-License-Identifier: MIT
#include "platformbell.h"

#include <QApplication>
#include <QMetaObject>

namespace corvana::qt {

// Queues the beep on the application object's event loop, so the caller does not wait; without an
// application nothing rings.
void ringPlatformBell() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

}  // namespace corvana::qt
