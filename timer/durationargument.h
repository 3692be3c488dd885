// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvana {

// A duration given on the command line: the six cells it fills, as
// TTimerState::Digits holds them, or why it was refused.
struct DurationArgument {
    std::array<std::uint16_t, 6> Digits{};
    // Empty when the duration was taken; otherwise one line that quotes the
    // argument and says what is wrong with it.
    std::string Error;

    bool accepted() const { return Error.empty(); }
};

// Takes what a user would type into the window: 1 to 6 digits, entering from
// the right ("130" is 00:01:30), or MM:SS or H:MM:SS, where the first field
// has one or two digits and each later one exactly two ("0:99" is 99
// seconds). Anything else, and a duration of zero, is refused: nothing
// around the digits is trimmed, and no field may be empty.
DurationArgument parseDuration(std::string_view text);

// The positional arguments of a command line: none, or one duration. An
// empty Error with no arguments leaves Digits all zero.
DurationArgument parseDurationArguments(std::span<const std::string> arguments);

// The key releases that enter `digits` on a fresh display and start it:
// the six digits, leading zeros too, then Enter.
std::array<std::uint16_t, 7> durationKeys(const std::array<std::uint16_t, 6> &digits);

}  // namespace corvana
