// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

class QKeyEvent;

namespace corvana::qt {

inline constexpr std::uint16_t VkNumpad0 = 96;

// The virtual key code the timer logic understands for a key event: 48-57 for
// the digit keys of the main row whatever modifier is held, 96-105 for the
// keypad digits, 13 for both Enter keys. Main-row digits are recognised by the
// physical key, so Shift+2 is 50 on any layout; events without native
// information fall back to Qt's key code. Keys the timer has no use for give
// their letter code or 0.
std::uint16_t virtualKeyCode(const QKeyEvent &event);

// The physical key of an event where the platform names it, so that a modifier
// that changes between press and release (Shift+2 going down as '@') still
// pairs them; Qt's key code for events without native information.
std::uint64_t physicalKey(const QKeyEvent &event);

}  // namespace corvana::qt
