// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <unordered_map>

namespace corvana {

// Lets a key release through only when the window also saw that key's first,
// non-repeat press. A key whose press closed a message box, or went to
// another window, must not act on the timer when it comes up, however long
// it was held.
//
// Keys are named by whatever identifies the physical key on the platform (an
// X keycode, a Windows scan code); times are the platform's event times in
// milliseconds, 0 where it gives none.
class KeyReleaseGate {
public:
    // A key went down in the window; `repeat` when the platform reports it
    // as auto-repeat.
    void press(std::uint64_t key, std::uint64_t timeMs, bool repeat);

    // A key went down in another window of the program (a message box): its
    // repeats and its release, wherever they land, do not count.
    void pressElsewhere(std::uint64_t key, std::uint64_t timeMs, bool repeat);

    // True once for each release that ends a press seen here; an auto-repeat
    // release is not a release.
    bool release(std::uint64_t key, std::uint64_t timeMs, bool repeat);

    // The platform found the key up, its release gone to another window (it
    // was let go there, or before the window had the keyboard back after a
    // box closed on its press): its next press is a press, not a repeat.
    void letGoElsewhere(std::uint64_t key);

    // True for a press that only repeats a held key: flagged so by the
    // platform, a press of a key that is down already (X's detectable
    // auto-repeat sends the repeats as presses alone), or stamped with the
    // time of the key's last release. A box that a held key's release opened
    // must not take its repeats for a press; its releases go to release()
    // here, so the gate knows them.
    bool repeats(std::uint64_t key, std::uint64_t timeMs, bool repeat) const;

private:
    void goDown(std::uint64_t key, std::uint64_t timeMs, bool repeat, bool here);

    struct KeyState {
        bool down = false;
        // The press that put it down went to the window.
        bool here = false;
        // Time of the last release, to tell auto-repeat that the platform
        // failed to mark as such: X repeats a held key as a release and a
        // press with the same time.
        std::uint64_t releasedAt = 0;
    };
    std::unordered_map<std::uint64_t, KeyState> m_keys;
};

}  // namespace corvana
