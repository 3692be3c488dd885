// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "escapedtext.h"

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

// Takes one argument in one of two kinds of forms.
//
// What a user would type into the window: 1 to 6 digits, entering from the
// right ("130" is 00:01:30), or MM:SS or H:MM:SS, where the first field has
// one or two digits and each later one exactly two ("0:99" is 99 seconds).
// These fill the cells as written.
//
// A time with units, as sleep(1) and other timers take it ("25m", "1.5h",
// "1h30m", "1h23": see parseUnitDuration). It fills the cells as hours,
// minutes and seconds ("150m" is 02:30:00; past 99:59:59 the minutes and
// seconds take up what the hours cannot, up to 99:99:99), a fraction of a
// second counting as a whole one.
//
// Anything else is refused, and so is a duration of zero or one longer than
// 99:99:99: nothing around it is trimmed, and no field may be empty.
// `charset` is what the message's reader is shown.
DurationArgument parseDuration(std::string_view text, Charset charset = Charset::Ascii);

// The positional arguments of a command line: none, one duration, or several
// times with units that are added up ("1h 30m"), where a number may also be
// followed by its unit as an argument of its own ("10 minutes"). With
// several, a number without a unit and a time with colons are refused, as
// they could mean more than one thing. An empty Error with no arguments
// leaves Digits all zero.
DurationArgument parseDurationArguments(std::span<const std::string> arguments,
                                        Charset charset = Charset::Ascii);

// The key releases that enter `digits` on a fresh display and start it:
// the six digits, leading zeros too, then Enter.
std::array<std::uint16_t, 7> durationKeys(const std::array<std::uint16_t, 6> &digits);

}  // namespace corvana
