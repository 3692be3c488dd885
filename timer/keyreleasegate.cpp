// SPDX-License-Identifier: MIT
#include "keyreleasegate.h"

namespace corvana {

void KeyReleaseGate::press(std::uint64_t key, std::uint64_t timeMs, bool repeat) {
    if (!repeats(key, timeMs, repeat)) m_keys[key].down = true;
}

bool KeyReleaseGate::repeats(std::uint64_t key, std::uint64_t timeMs, bool repeat) const {
    if (repeat) return true;
    // A press stamped with its key's last release time is the second half of
    // an auto-repeat pair, read apart from its release.
    const auto it = m_keys.find(key);
    return it != m_keys.end() && timeMs != 0 && timeMs == it->second.releasedAt;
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
