// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace corvana::usage {

inline constexpr std::string_view Program = "corvana-timer";

// The options the program answers on every system; the Qt front end also
// takes Qt's own, which it leaves unlisted.
struct Option {
    std::string_view shortName;
    std::string_view longName;
    std::string_view description;
};
inline constexpr Option Help{"h", "help", "Show this help and exit."};
inline constexpr Option Version{"v", "version", "Show the version and exit."};
inline constexpr std::array Options{Help, Version};

// What the positional argument is called in the help.
inline constexpr std::string_view DurationName = "DURATION";
inline constexpr std::string_view DurationSummary = "Start counting down from DURATION at once.";

// Exit statuses besides 0, and the display's 1 on Linux.
inline constexpr int ExitUsage = 2;

// The whole --help text, lines ending in '\n'.
std::string helpText();

// The --version text: the program's name and `version`, one line.
std::string versionText(std::string_view version);

// An argument as a message shows it, in single quotes: printable ASCII as it
// is, every other byte (and the backslash) as \xNN, so that a message never
// carries a terminal's escape sequences or broken UTF-8 to the user's
// terminal; cut after about 40 characters of it.
std::string quoted(std::string_view text);

// The one line for an option the program does not know, `name` as typed.
std::string unknownOption(std::string_view name);

// A message for stderr: the program's name in front, one line.
std::string errorLine(std::string_view message);

}  // namespace corvana::usage
