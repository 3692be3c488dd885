// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace corvana::qt {

// Qt's platform plugins end the program themselves when the connection to the
// display breaks (the X server, or the Wayland compositor, is gone): xcb with
// exit(1), Wayland with _exit(1), from inside their event handling and right
// after their warning. No event loop, destructor or (on Wayland) atexit
// handler runs after that warning, so the warning is the last moment the
// program has.
//
// While it exists, `beforeTheEnd` runs at that warning, once, in whichever
// thread Qt prints it from first, after the warning has gone out as before;
// another thread that says it meanwhile (the Wayland plugin's event thread
// and the GUI thread both may) waits until it returns. Then Qt ends the
// program as it would have. One at a time; a warning the logging rules
// (QT_LOGGING_RULES) leave out is not seen.
class DisplayLostHook {
public:
    explicit DisplayLostHook(std::function<void()> beforeTheEnd);
    // Puts the message handler found back.
    ~DisplayLostHook();

    DisplayLostHook(const DisplayLostHook &) = delete;
    DisplayLostHook &operator=(const DisplayLostHook &) = delete;
};

}  // namespace corvana::qt
