// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace corvana {

// The name KeyReleaseGate knows a key by: the platform's scan code (an X
// keycode, a Windows scan code with its extended bit) where the event has
// one, so a press and its release pair whatever the modifiers made of the
// key; otherwise, for synthesised input, the key's code with bit 32 set,
// which no scan code can take.
std::uint64_t physicalKeyName(std::uint32_t scanCode, std::uint32_t keyCode);

}  // namespace corvana
