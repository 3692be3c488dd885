// SPDX-License-Identifier: MIT
#include "platformchoice.h"

#include <QByteArray>
#include <QtGlobal>

namespace corvana {

// Steers Qt through the process environment alone, so child processes inherit the choice too.
void preferPlatformWithStayOnTop() {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    const bool wayland =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    // Without DISPLAY, xcb would have no server to connect to.
    if (wayland && !qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
#endif
}

}  // namespace corvana
