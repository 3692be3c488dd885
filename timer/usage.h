// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "escapedtext.h"

namespace corvana::usage {

inline constexpr std::string_view Program = "corvana-timer";

// The options the program answers on every system; the Qt front end also
// takes Qt's own, which it leaves unlisted.
struct Option {
    std::string_view shortName;
    std::string_view longName;
    std::string_view description;
    // A second short name, as other programs spell the same option.
    std::string_view otherShortName = {};
};
inline constexpr Option Help{"h", "help", "Show this help and exit."};
inline constexpr Option Version{"v", "version", "Show the version and exit.", "V"};
inline constexpr std::array Options{Help, Version};

// The option `arg` names: -h, --help, or -help as Qt programs take it (one
// dash before a long name); nothing for any other argument, and for one
// with a value ("--help=x").
const Option *option(std::string_view arg);

// The option `arg` gives a value, which none of them takes ("--version=1",
// "-v=1"); nothing otherwise.
const Option *optionWithValue(std::string_view arg);

// Windows programs' ways to ask for the help, in any case: /?, /h, /help, -?.
bool isWindowsHelpSwitch(std::string_view arg);

// What the positional argument is called in the help.
inline constexpr std::string_view DurationName = "DURATION";
inline constexpr std::string_view DurationSummary = "Start counting down from DURATION at once:";

// Exit statuses besides 0, and the display's 1 on Linux.
inline constexpr int ExitUsage = 2;

// The system a text is for: the options and exit statuses differ a little.
enum class System { Linux, Windows };

// The whole --help text for a terminal (fixed-width, lines of at most 80
// characters), lines ending in '\n'.
std::string helpText(System system);

// The help laid out for a message box, which sets it in a proportional font
// and wraps long lines anywhere: short lines, no columns.
std::string helpBoxText();

// The --version text: the program's name and `version`, one line.
std::string versionText(std::string_view version);

// The --version text for a message box: wider than the box's title.
std::string versionBoxText(std::string_view version);

// An argument as a message shows it, in single quotes: escaped() for the
// reader's `charset`, cut after about 40 characters.
std::string quoted(std::string_view text, Charset charset = Charset::Ascii);

// The one line for an option the program does not know, `name` as typed;
// it names the option meant when `name` begins one of the long names.
std::string unknownOption(std::string_view name, Charset charset = Charset::Ascii);

// The one line for an option given a value, `arg` as typed.
std::string unexpectedValue(const Option &option, std::string_view arg,
                            Charset charset = Charset::Ascii);

// A message for stderr: the program's name in front, one line.
std::string errorLine(std::string_view message);

}  // namespace corvana::usage
