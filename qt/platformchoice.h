// SPDX-License-Identifier: MIT
#pragma once

namespace corvana {

// Wayland has no always-on-top layer for ordinary windows, and the timer
// needs one to be seen at its alarm. In a Wayland session with XWayland,
// run on X11 unless the user chose a platform (QT_QPA_PLATFORM). Call
// before the application object is made.
void preferPlatformWithStayOnTop();

}  // namespace corvana
