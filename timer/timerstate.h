// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

namespace corvana {

class WindowOps;

// The whole state of the timer. There is one instance, TimerState, for the
// life of the program; every handler reads and writes it.
struct TTimerState {
    // [0] hours tens, [1] hours ones, [2] minutes tens, [3] minutes ones,
    // [4] seconds tens, [5] seconds ones.
    std::array<std::uint16_t, 6> Digits{};
    std::uint32_t SecsLeft = 0;
    // Duration of the last successful start; 0 when none is set.
    std::uint32_t SecsSet = 0;
    std::uint16_t Running = 0;
    std::uint16_t Alarming = 0;
    // Alarm ticks so far; drives the flashing and survives from one alarm to the next.
    std::uint16_t BlinkCount = 0;
    // Mirrors the TOP box.
    std::uint16_t OnTop = 0;

    bool operator==(const TTimerState &) const = default;
};

extern TTimerState TimerState;

// Sets TimerState to its start values.
void FormCreate();

// Seconds shown by the six cells, each field taken at face value (99:99:99 is
// 100 h 40 min 39 s).
std::uint32_t DigitsToSecs();

// Fills the cells from a number of seconds. Hours are not capped: 100 hours
// put 10 into the hours tens cell.
void SplitSecs(std::uint32_t s);

// Writes all three time fields from the cells, hours first.
void ShowDigits(WindowOps &window);

}  // namespace corvana
