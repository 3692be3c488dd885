// SPDX-License-Identifier: MIT
#include "keyreleasegate.h"

namespace corvana {

void KeyReleaseGate::press(std::uint64_t key, std::uint64_t timeMs, bool repeat) {
    if (repeat) return;
    KeyState &state = m_keys[key];
    // A press stamped with its key's last release time is the second half of
    // an auto-repeat pair, read apart from its release.
    if (timeMs != 0 && timeMs == state.releasedAt) return;
    state.down = true;
}

bool KeyReleaseGate::release(std::uint64_t key, std::uint64_t timeMs, bool repeat) {
    if (repeat) return false;
    const auto it = m_keys.find(key);
    if (it == m_keys.end()) {
        if (timeMs != 0) m_keys[key].releasedAt = timeMs;
        return false;
    }
    const bool counts = it->second.down;
    it->second.down = false;
    it->second.releasedAt = timeMs;
    return counts;
}

}  // namespace corvana
