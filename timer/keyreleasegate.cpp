// SPDX-License-Identifier: MIT
#include "keyreleasegate.h"

namespace corvana {

void KeyReleaseGate::press(std::uint64_t key, std::uint64_t timeMs, bool repeat) {
    goDown(key, timeMs, repeat, true);
}

void KeyReleaseGate::pressElsewhere(std::uint64_t key, std::uint64_t timeMs, bool repeat) {
    goDown(key, timeMs, repeat, false);
}

void KeyReleaseGate::goDown(std::uint64_t key, std::uint64_t timeMs, bool repeat, bool here) {
    // A repeat keeps the key where its first press went.
    if (repeats(key, timeMs, repeat)) return;
    KeyState &state = m_keys[key];
    state.down = true;
    state.here = here;
}

void KeyReleaseGate::letGoElsewhere(std::uint64_t key) {
    const auto it = m_keys.find(key);
    if (it == m_keys.end()) return;
    it->second.down = false;
    it->second.here = false;
}

bool KeyReleaseGate::repeats(std::uint64_t key, std::uint64_t timeMs, bool repeat) const {
    if (repeat) return true;
    const auto it = m_keys.find(key);
    if (it == m_keys.end()) return false;
    // A press stamped with its key's last release time is the second half of
    // an auto-repeat pair, read apart from its release.
    return it->second.down || (timeMs != 0 && timeMs == it->second.releasedAt);
}

bool KeyReleaseGate::release(std::uint64_t key, std::uint64_t timeMs, bool repeat) {
    if (repeat) return false;
    KeyState &state = m_keys[key];
    const bool counts = state.down && state.here;
    state.down = false;
    state.here = false;
    state.releasedAt = timeMs;
    return counts;
}

}  // namespace corvana
