// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

namespace corvana::qt {

class AlarmTone {
public:
    virtual ~AlarmTone() = default;
    // Starts a tone and returns at once. A tone asked for while one still plays may be dropped
    // or queued, never blocks.
    virtual void play(unsigned frequencyHz, unsigned durationMs) = 0;
};

// The backend this build selected. Create it on the GUI thread, after the application object.
std::unique_ptr<AlarmTone> createAlarmTone();

}  // namespace corvana::qt
