// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace corvana::qt {

// What a backend does when it has no way to play a tone.
using Bell = std::function<void()>;

// Rings the desktop's bell. Safe from any thread: the bell itself is rung later on the GUI
// thread, because QApplication::beep() may only be called there.
void ringPlatformBell();

}  // namespace corvana::qt
