// SPDX-License-Identifier: MIT
#include "durationunits.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace corvana {
namespace {

// Turns text such as 1h30m into an exact count of 10^-18 s parts, using integers only.
// parseUnitDuration cuts the text into numbers and words, looks each word up with unitSeconds, has
// parseNumber scale the number, and sums the results as WrittenTime. Sizes are capped on the way,
// so the sums cannot overflow, and nothing is rounded before secondsRoundedUp. A refusal comes
// back as a message in `why`.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

// Far beyond the display's longest duration, and far inside __int128.
constexpr __int128 Ceiling = WrittenTime::PerSecond * 1'000'000'000;
// The 18th digit is worth exactly one part; a 19th would scale to zero and be lost silently.
constexpr std::size_t MaxFractionDigits = 18;

struct Unit {
    std::uint32_t seconds;
    std::array<std::string_view, 5> names;
};
constexpr Unit Units[] = {
    {3600, {"h", "hr", "hrs", "hour", "hours"}},
    {60, {"m", "min", "mins", "minute", "minutes"}},
    {1, {"s", "sec", "secs", "second", "seconds"}},
};

constexpr std::string_view UnknownUnit =
    "the units are s, m and h, or sec, min, hr and their words, as in 90s, 25m or 1h30m";
constexpr std::string_view UnitOrder =
    "the units go from hours to seconds, each once, as in 1h30m15s";
constexpr std::string_view LastNumber =
    "a number without a unit may only end an argument after h or m, in one or two digits, as "
    "in 1h30 or 1m30";

}  // namespace

WrittenTime &WrittenTime::operator+=(const WrittenTime &other) {
    // Once over, a sum stays over and `parts` no longer counts. Adding before the comparison
    // cannot overflow: parseNumber yields about 3.6 * 10^30 parts at most, and __int128 holds
    // about 1.7 * 10^38.
    over = over || other.over || parts + other.parts > Ceiling;
    if (!over) parts += other.parts;
    return *this;
}

std::uint64_t WrittenTime::secondsRoundedUp() const {
    if (over) return UINT64_MAX;
    // Adding one part less than a second makes the division round up: 1.5 s gives 2, exactly 2 s
    // stays 2, zero stays 0.
    return static_cast<std::uint64_t>((parts + PerSecond - 1) / PerSecond);
}

std::uint32_t unitSeconds(std::string_view word) {
    // The longest names, minutes and seconds, have 7 letters, so a longer word needs no copy.
    if (word.size() > 7) return 0;
    std::string folded(word);
    std::transform(folded.begin(), folded.end(), folded.begin(), lower);
    for (const Unit &u : Units)
        if (std::find(u.names.begin(), u.names.end(), folded) != u.names.end()) return u.seconds;
    return 0;
}

bool parseNumber(std::string_view text, std::uint32_t unit, WrittenTime &time, std::string &why) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    const auto digits = [](std::string_view s) { return std::all_of(s.begin(), s.end(), isDigit); };
    if ((whole.empty() && fraction.empty()) || !digits(whole) || !digits(fraction) ||
        fraction.size() > MaxFractionDigits) {
        why = BadNumber;
        return false;
    }
    WrittenTime t;
    for (const char c : whole) {
        t.parts = t.parts * 10 + (c - '0');
        // Leading zeros cost nothing; a real number this big is over anyway.
        if (t.parts > 1'000'000'000) {
            t.over = true;
            break;
        }
    }
    if (!t.over) {
        __int128 scale = WrittenTime::PerSecond;
        t.parts *= scale;
        for (const char c : fraction) {
            scale /= 10;
            t.parts += scale * (c - '0');
        }
        // Scaling comes last, on integers: 1.1 with unit 60 is 1.1 * 10^18 parts, then 66 * 10^18,
        // exactly 66 s.
        t.parts *= unit;
    }
    time = t;
    return true;
}

UnitDuration parseUnitDuration(std::string_view text) {
    UnitDuration result;
    std::uint32_t previous = 0;  // the unit before, larger than the next one
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = i;
        while (end < text.size() && (isDigit(text[end]) || text[end] == '.')) ++end;
        const std::string_view number = text.substr(i, end - i);
        std::size_t wordEnd = end;
        while (wordEnd < text.size() && isLetter(text[wordEnd])) ++wordEnd;
        const std::string_view word = text.substr(end, wordEnd - end);
        // Past this check an empty word means the text has ended, since the scans above stop only
        // at the end or at a character refused here.
        if (wordEnd < text.size() && !isDigit(text[wordEnd]) && text[wordEnd] != '.') {
            result.why = "a duration has only digits, a point and units, as in 1h30m or 1.5m";
            return result;
        }
        if (number.empty()) {
            result.why = word.empty() || unitSeconds(word) == 0
                             ? std::string(UnknownUnit)
                             : "a unit needs a number before it, as in 10m or 10 minutes";
            return result;
        }
        std::uint32_t unit = 0;
        if (word.empty()) {
            // A last number without a unit: minutes after hours, seconds after minutes.
            const bool plain = std::all_of(number.begin(), number.end(), isDigit);
            // `previous` is 0 at the start and 1 after seconds, so a lone "90" and "5s30" both end
            // here.
            if (previous <= 1 || !plain || number.size() > 2) {
                result.why = LastNumber;
                return result;
            }
            // 3600 / 60 makes the 23 of "1h23" minutes; 60 / 60 makes the 30 of "1m30" seconds.
            unit = previous / 60;
        } else {
            unit = unitSeconds(word);
            if (unit == 0) {
                result.why = UnknownUnit;
                return result;
            }
            // Equality counts as wrong order too, which refuses a repeated unit such as "1h2h".
            if (previous != 0 && unit >= previous) {
                result.why = UnitOrder;
                return result;
            }
        }
        WrittenTime part;
        // On refusal `time` keeps the parts already added, so `why` has to be looked at first.
        if (!parseNumber(number, unit, part, result.why)) return result;
        result.time += part;
        previous = unit;
        i = wordEnd;
    }
    return result;
}

}  // namespace corvana
