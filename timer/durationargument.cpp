// SPDX-License-Identifier: MIT
#include "durationargument.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "keyentry.h"
#include "usage.h"

namespace corvana {
namespace {

DurationArgument refused(std::string_view text, std::string_view why) {
    DurationArgument result;
    result.Error = "invalid duration " + usage::quoted(text) + ": " + std::string(why);
    return result;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

DurationArgument parseDuration(std::string_view text) {
    if (text.empty()) return refused(text, "it is empty");
    for (const char c : text) {
        if (!isDigit(c) && c != ':')
            return refused(text, "only digits and ':' make a duration, as in 1:30 or 130");
    }

    // The fields between the colons, hours first when there are three.
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t colon = text.find(':', start);
        fields.push_back(text.substr(start, colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (fields.size() > 3) return refused(text, "at most three fields, as in H:MM:SS");
    for (const auto field : fields)
        if (field.empty()) return refused(text, "a field between the colons is empty");

    DurationArgument result;
    auto cell = result.Digits.end();
    if (fields.size() == 1) {
        // The window's own entry: digits from the right, six cells.
        if (text.size() > result.Digits.size())
            return refused(text, "at most 6 digits, as the window takes them");
        for (auto c = text.rbegin(); c != text.rend(); ++c)
            *--cell = static_cast<std::uint16_t>(*c - '0');
    } else {
        // A later field of one digit could mean 1:05 or 1:50.
        for (std::size_t i = 1; i < fields.size(); ++i)
            if (fields[i].size() != 2)
                return refused(text, "each field after a colon has two digits, as in 1:05");
        if (fields.front().size() > 2)
            return refused(text, "the first field has one or two digits, at most 99");
        for (auto field = fields.rbegin(); field != fields.rend(); ++field) {
            const std::string_view f = *field;
            *--cell = static_cast<std::uint16_t>(f.back() - '0');
            *--cell = f.size() == 2 ? static_cast<std::uint16_t>(f.front() - '0') : 0;
        }
    }
    if (std::all_of(result.Digits.begin(), result.Digits.end(), [](auto d) { return d == 0; }))
        return refused(text, "the time value should be greater than 0");
    return result;
}

DurationArgument parseDurationArguments(std::span<const std::string> arguments) {
    if (arguments.empty()) return {};
    if (arguments.size() > 1) {
        DurationArgument result;
        result.Error = "one duration at most, saw " + std::to_string(arguments.size());
        return result;
    }
    return parseDuration(arguments.front());
}

std::array<std::uint16_t, 7> durationKeys(const std::array<std::uint16_t, 6> &digits) {
    std::array<std::uint16_t, 7> keys{};
    std::transform(digits.begin(), digits.end(), keys.begin(),
                   [](std::uint16_t d) { return static_cast<std::uint16_t>(Vk0 + d); });
    keys.back() = VkReturn;
    return keys;
}

}  // namespace corvana
