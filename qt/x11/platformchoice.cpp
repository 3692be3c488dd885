// SPDX-License-Identifier: MIT
#include "platformchoice.h"

#include <QByteArray>
#include <QtGlobal>

namespace corvana::qt {

void preferPlatformWithStayOnTop(const DisplayProbe &display) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    const bool wayland =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (wayland && display.opened() == DisplayProbe::Opened::X) qputenv("QT_QPA_PLATFORM", "xcb");
    // Outside a Wayland session Qt would try X alone.
    if (display.opened() == DisplayProbe::Opened::Wayland) qputenv("QT_QPA_PLATFORM", "wayland");
}

}  // namespace corvana::qt
