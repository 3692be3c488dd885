// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;

namespace corvana::qt {

// Brings the window to the front with the keyboard focus, minimised or not,
// because the user asked for it (a click on the alarm's notification).
//
// Window managers that guard against focus stealing grant the request only
// when it is newer than the user's last action elsewhere. On X11 it carries
// the time in the activation token the notification service gave with the
// click (a startup id), or else the X server's time, taken after the click;
// the window manager is told that the startup the token began is complete.
// On Wayland the token is what the compositor asks for.
void bringToFront(QWidget &window, const QString &activationToken);

}  // namespace corvana::qt
