// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvana {

// A length of time as it is written, kept exact: decimals such as 1.1m are
// no binary fractions, so that rounding sees the value the user wrote.
struct WrittenTime {
    // In units of 10^-18 s; `over` stands for anything beyond a few years.
    __int128 parts = 0;
    bool over = false;

    static constexpr __int128 PerSecond = static_cast<__int128>(1'000'000'000) * 1'000'000'000;

    WrittenTime &operator+=(const WrittenTime &other);
    // Whole seconds, a fraction of one counting as a whole one.
    std::uint64_t secondsRoundedUp() const;
};

// The seconds in one of the unit's names: s, sec, secs, second, seconds, and
// so on for m (min, minute...) and h (hr, hour...), in any case; 0 for any
// other word.
std::uint32_t unitSeconds(std::string_view word);

// One argument with units, the way sleep(1) and other timers take it: a
// number and its unit ("25m", "1.5h", "90sec"), several in one argument from
// hours down, each once ("1h30m15s"), the last without a unit after hours or
// minutes when it has one or two digits ("1h23" is 1 hour 23 minutes).
// Empty `why` when it was taken; otherwise why not, with examples.
struct UnitDuration {
    WrittenTime time;
    std::string why;
};
UnitDuration parseUnitDuration(std::string_view text);

// A number as the units take it: digits with at most one point, digits on at
// least one side of it ("1.5", ".5", "5."). False, and `time` untouched, for
// anything else; `why` then says what is wrong.
bool parseNumber(std::string_view text, std::uint32_t unit, WrittenTime &time, std::string &why);

// Why a number that is wrongly written is refused.
inline constexpr std::string_view BadNumber =
    "a number is digits with at most one point, as in 1.5m, and at most 18 digits after it";

}  // namespace corvana
