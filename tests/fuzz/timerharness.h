// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvana::fuzz {

// One input is a run of events, each an opcode byte (taken modulo the number
// of opcodes, so every byte means something) and its operand bytes; missing
// operand bytes at the end read as 0. Counts are compact so that a run of
// 99:99:99 (362 439 ticks) fits in a few bytes.
enum class Op : std::uint8_t {
    Key,        // 2 bytes, little endian: any key code 0-65535
    Digit,      // 1 byte: main-row digit (byte % 10)
    Enter,      //
    RunStop,    // RUN/STP click
    Clear,      // CLR click
    SecTicks,   // 1 byte n: n + 1 one-second ticks
    SecLong,    // 1 byte n: (n + 1) * 256 one-second ticks
    BeepTicks,  // 1 byte n: n + 1 alarm ticks
    BeepLong,   // 1 byte n: (n + 1) * 32 alarm ticks, enough to pass the wrap at 6400
    Top,        // the user toggles TOP
    Mute,       // the user toggles Mute
    Count
};

// Ticks are only delivered while the window has that timer on, and an input
// gets at most this many in all, so one execution stays short.
inline constexpr unsigned MaxTicksPerInput = 1u << 19;

// Resets the timer and a fresh window, replays the events and checks the
// invariants after each one (after each tick of a multi-tick event). On a
// violation prints what broke and the events so far, then aborts.
void runInput(const std::uint8_t *data, std::size_t size);

}  // namespace corvana::fuzz
