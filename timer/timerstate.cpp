// SPDX-License-Identifier: MIT
#include "timerstate.h"

#include <string>

#include "windowops.h"

namespace corvana {

// Holds the one timer state and converts between its six digit cells and a count of seconds. The
// two conversions are not exact inverses: cells 00:00:90 give 90 seconds, which SplitSecs writes
// back as 00:01:30.
TTimerState TimerState;

void FormCreate() { TimerState = TTimerState{}; }

std::uint32_t DigitsToSecs() {
    const auto &d = TimerState.Digits;
    const std::uint32_t hours = d[0] * 10u + d[1];
    const std::uint32_t minutes = d[2] * 10u + d[3];
    const std::uint32_t seconds = d[4] * 10u + d[5];
    return hours * 3600u + minutes * 60u + seconds;
}

void SplitSecs(std::uint32_t s) {
    auto &d = TimerState.Digits;
    const auto h = static_cast<std::uint16_t>(s / 3600u);
    d[0] = h / 10;
    d[1] = h % 10;
    const std::uint32_t m = (s % 3600u) / 60u;
    d[2] = static_cast<std::uint16_t>(m / 10);
    d[3] = static_cast<std::uint16_t>(m % 10);
    const std::uint32_t x = s % 60u;
    d[4] = static_cast<std::uint16_t>(x / 10);
    d[5] = static_cast<std::uint16_t>(x % 10);
}

void ShowDigits(WindowOps &window) {
    // `tens` is the index of a field's tens cell, with the ones cell right after it. A tens cell
    // of 10 makes the text three characters long, such as "100".
    const auto field = [](int tens) {
        const auto &d = TimerState.Digits;
        return std::to_string(d[tens]) + std::to_string(d[tens + 1]);
    };
    window.setTimeField(TimeField::Hours, field(0));
    window.setTimeField(TimeField::Minutes, field(2));
    window.setTimeField(TimeField::Seconds, field(4));
}

}  // namespace corvana
