// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <functional>

namespace corvana::qt {

// Asks whether the desktop's notification service shows notifications that
// a screen reader reads aloud, and calls `answer` with it, at once or once
// the service has answered (never after `context` is gone). Orca 43 reads
// notification-daemon's and GNOME Shell's; it does not read xfce4-notifyd's
// or dunst's, which
// leave a notification for the eye alone. False without a service, and
// while no assistive technology is active: then nobody listens, and the
// session bus need not be there.
void askWhetherNotificationsAreRead(QObject &context, std::function<void(bool)> answer);

}  // namespace corvana::qt
