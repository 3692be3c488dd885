// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>

namespace corvana::qt {

// Qt's screen-reader bridge connects to the session bus while the window is
// built, and the notification when the alarm starts; Qt 6.4 waits without
// end for a bus that took the connection and never answers (a bus daemon
// that is stopped or stuck), so the window would never come and a signal
// would never be handled. This asks the session bus for its first answer.
// A bus that is missing or refuses the connection is left to Qt, which gives
// up on it at once.
class SilentBusProbe {
public:
    // Puts the question to the bus's first address, to be answered while the
    // display is opened.
    SilentBusProbe();
    ~SilentBusProbe();
    SilentBusProbe(const SilentBusProbe &) = delete;
    SilentBusProbe &operator=(const SilentBusProbe &) = delete;

    // Waits for the answer `patience` at most. Where none comes, it sends Qt's
    // bridge and the notification to addresses that fail at once (the bridge
    // then stays off, and the alarm has no notification), and returns why,
    // for the user; else it changes nothing and returns an empty string.
    // Call once, before the application object is made.
    std::string avoid(std::chrono::milliseconds patience);

private:
    // The first address's connection while its answer is awaited, or the
    // answer already known (-1 and the answer).
    int m_firstFd = -1;
    int m_firstAnswer = 0;
};

}  // namespace corvana::qt
