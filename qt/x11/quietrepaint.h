// SPDX-License-Identifier: MIT
#pragma once

namespace corvana::qt {

// Each repaint that goes to the X server through a shared-memory image
// brings back a completion event, which wakes Qt's X event thread and then
// the GUI thread: three wake-ups for every second counted, where the tick
// alone needs one. For a window this small, sending the changed pixels over
// the socket costs less than those wake-ups, so the timer turns Qt's
// shared-memory images off (QT_XCB_NO_MITSHM) unless the user has set that
// variable. Call before the application object is made.
void avoidSharedMemoryImages();

}  // namespace corvana::qt
