// SPDX-License-Identifier: MIT
#include "durationargument.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "durationunits.h"
#include "keyentry.h"
#include "usage.h"

namespace corvana {
namespace {

// The display's longest duration, 99:99:99 at face value.
constexpr std::uint32_t LongestSecs = 99 * 3600 + 99 * 60 + 99;

// Shown when a text holds characters that no accepted form uses.
constexpr std::string_view Forms =
    "durations are 130 or 1:30 (as typed in the window), 1:00:00, or with units: 90s, 25m, "
    "1.5h, 1h30m";

// Every refusal is made here, so all messages share one beginning. Only Error is set; the digits
// stay as a new result has them.
DurationArgument refused(std::string_view text, std::string_view why, Charset charset) {
    DurationArgument result;
    result.Error = "invalid duration " + usage::quoted(text, charset) + ": " + std::string(why);
    return result;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An empty text passes this test, as it does the others built on all_of, so callers rule it out
// first.
bool onlyDigitsAndColons(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == ':'; });
}
bool onlyDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), isDigit); }
bool hasLetter(std::string_view text) { return std::any_of(text.begin(), text.end(), isLetter); }
bool onlyUnitText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return isDigit(c) || isLetter(c) || c == '.'; });
}

// The cells of a time in seconds: hours, minutes and seconds, and from
// 99:59:59 on the minutes and seconds at face value beyond 59.
std::array<std::uint16_t, 6> cellsOf(std::uint32_t secs) {
    // Needs secs to be at most LongestSecs, or the last field would outgrow its two cells. 360039
    // is 100 hours and 39 seconds: h is held at 99, the rest is 3639, and the cells read 99:60:39.
    // The limit itself, 362439, gives 99:99:99.
    std::uint32_t h = secs / 3600, m = secs / 60 % 60, s = secs % 60;
    if (h > 99) {
        const std::uint32_t rest = secs - 99 * 3600;
        h = 99;
        m = std::min<std::uint32_t>(rest / 60, 99);
        s = rest - m * 60;
    }
    const auto d = [](std::uint32_t v) { return static_cast<std::uint16_t>(v); };
    return {d(h / 10), d(h % 10), d(m / 10), d(m % 10), d(s / 10), d(s % 10)};
}

DurationArgument fromTime(std::string_view text, const WrittenTime &time, Charset charset) {
    // Compared in 64 bits and narrowed only once the limit has been checked, so a huge time cannot
    // wrap round to a short one.
    const std::uint64_t secs = time.secondsRoundedUp();
    if (secs == 0) return refused(text, "the time value should be greater than 0", charset);
    if (secs > LongestSecs)
        return refused(text,
                       "longer than the longest the display shows, 99:99:99 (100 hours 40 "
                       "minutes 39 seconds)",
                       charset);
    DurationArgument result;
    result.Digits = cellsOf(static_cast<std::uint32_t>(secs));
    return result;
}

// The digits and colons the window shows, filled in as written.
DurationArgument parseClock(std::string_view text, Charset charset) {
    // The fields between the colons, hours first when there are three.
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t colon = text.find(':', start);
        // After the last colon the count is far too large, and substr cuts it to what remains.
        // "1:30" gives "1" and "30"; a colon at either end gives an empty field, refused below.
        fields.push_back(text.substr(start, colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (fields.size() > 3) return refused(text, "at most three fields, as in H:MM:SS", charset);
    for (const auto field : fields)
        if (field.empty()) return refused(text, "a field between the colons is empty", charset);

    DurationArgument result;
    // Starts one past the last cell and is moved back before each write, so both branches fill
    // from the seconds towards the hours. "130" sets the last three cells to 1, 3, 0, which shows
    // as 1:30.
    auto cell = result.Digits.end();
    if (fields.size() == 1) {
        // The window's own entry: digits from the right, six cells.
        if (text.size() > result.Digits.size())
            return refused(text, "at most 6 digits, as the window takes them", charset);
        for (auto c = text.rbegin(); c != text.rend(); ++c)
            *--cell = static_cast<std::uint16_t>(*c - '0');
    } else {
        // A later field of one digit could mean 1:05 or 1:50.
        for (std::size_t i = 1; i < fields.size(); ++i)
            if (fields[i].size() != 2)
                return refused(text, "each field after a colon has two digits, as in 1:05",
                               charset);
        if (fields.front().size() > 2)
            return refused(text, "the first field has one or two digits, at most 99", charset);
        // Within a field the units go in before the tens, again from the right. Fields are not
        // held to 59: "1:75" is kept at face value, as if typed.
        for (auto field = fields.rbegin(); field != fields.rend(); ++field) {
            const std::string_view f = *field;
            *--cell = static_cast<std::uint16_t>(f.back() - '0');
            *--cell = f.size() == 2 ? static_cast<std::uint16_t>(f.front() - '0') : 0;
        }
    }
    // Checked on the cells, so "0", "000" and "0:00" are all caught by one test.
    if (std::all_of(result.Digits.begin(), result.Digits.end(), [](auto d) { return d == 0; }))
        return refused(text, "the time value should be greater than 0", charset);
    return result;
}

// Rebuilds the text for the message fromTime may give, since the total belongs to no single
// argument.
std::string joined(std::span<const std::string> arguments) {
    std::string text;
    for (const std::string &a : arguments) text += (text.empty() ? "" : " ") + a;
    return text;
}

}  // namespace

// The order of the tests decides the meaning. Digits and colons alone are the window's own entry,
// so "130" is 1:30, while "130s" goes on to the units and becomes 2:10.
DurationArgument parseDuration(std::string_view text, Charset charset) {
    if (text.empty()) return refused(text, "it is empty", charset);
    if (onlyDigitsAndColons(text)) return parseClock(text, charset);
    if (!onlyUnitText(text)) return refused(text, Forms, charset);
    // Without a letter there must be a point here, as digits alone were handled above. The number
    // is parsed only to give a more exact reason when it is malformed; a well-formed one is
    // refused as well.
    if (!hasLetter(text)) {
        WrittenTime unused;
        std::string why;
        if (!parseNumber(text, 1, unused, why)) return refused(text, why, charset);
        // 1.5 what? A number alone is the window's digits, which have no point.
        return refused(text, "a number with a point needs a unit, as in 1.5m or 1.5h", charset);
    }
    const UnitDuration units = parseUnitDuration(text);
    if (!units.why.empty()) return refused(text, units.why, charset);
    return fromTime(text, units.time, charset);
}

// A single argument may take any form. Several are added up as times with units, and the limits
// are applied to the sum.
DurationArgument parseDurationArguments(std::span<const std::string> arguments, Charset charset) {
    // No arguments is not an error: the result is simply a new one, without a message.
    if (arguments.empty()) return {};
    if (arguments.size() == 1) return parseDuration(arguments.front(), charset);

    WrittenTime total;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &arg = arguments[i];
        // True for "10" and for "1.5", which may both stand before a unit of their own.
        const bool number = !arg.empty() && onlyUnitText(arg) && !hasLetter(arg);
        // unitSeconds also serves as the test for a unit: 0 means the next argument is not one.
        // The bound is checked first, so the last argument never looks past the end.
        if (number && i + 1 < arguments.size() && unitSeconds(arguments[i + 1]) != 0) {
            // "10 minutes": the number, then its unit.
            WrittenTime part;
            std::string why;
            if (!parseNumber(arg, unitSeconds(arguments[i + 1]), part, why))
                return refused(arg, why, charset);
            total += part;
            // Steps over the unit; the loop's own increment then leaves the pair behind.
            ++i;
            continue;
        }
        // This test and the next must come before parseDuration, which would accept "30" or "1:30"
        // as the window's entry.
        if (number && onlyDigits(arg))
            return refused(arg,
                           "a number without a unit is a duration only alone (130 is 1:30, as "
                           "typed); with others give it a unit, as in 1h 30m",
                           charset);
        if (!arg.empty() && onlyDigitsAndColons(arg))
            return refused(arg,
                           "a time with colons is a duration only alone; with others use "
                           "units, as in 1h 30m",
                           charset);
        const DurationArgument one = parseDuration(arg, charset);
        // "0h 30m" is accepted: "0h" alone is refused as zero, but its units parse without a
        // reason, so it adds nothing and the loop goes on.
        if (!one.accepted()) {
            // Its own zero or length is no fault among others: the total counts.
            if (!hasLetter(arg) || !parseUnitDuration(arg).why.empty()) return one;
        }
        // Adds the time as written rather than the digits of one, so rounding up happens once, on
        // the sum.
        total += parseUnitDuration(arg).time;
    }
    return fromTime(joined(arguments), total, charset);
}

// Gives the key presses that enter the digits and then start. Leading zeros are included: 0, 0, 0,
// 1, 3, 0 becomes six digit keys, with VkReturn in the seventh place that transform leaves free.
std::array<std::uint16_t, 7> durationKeys(const std::array<std::uint16_t, 6> &digits) {
    std::array<std::uint16_t, 7> keys{};
    std::transform(digits.begin(), digits.end(), keys.begin(),
                   [](std::uint16_t d) { return static_cast<std::uint16_t>(Vk0 + d); });
    keys.back() = VkReturn;
    return keys;
}

}  // namespace corvana
