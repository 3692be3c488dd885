// SPDX-License-Identifier: MIT
#pragma once

#include "displayprobe.h"

namespace corvana::qt {

// Wayland has no always-on-top layer for ordinary windows, and the timer
// needs one to be seen at its alarm. In a Wayland session whose XWayland
// opened, run on X11 unless the user chose a platform (QT_QPA_PLATFORM);
// where only a Wayland display opened, run there. Call before the
// application object is made.
void preferPlatformWithStayOnTop(const DisplayProbe &display);

}  // namespace corvana::qt
