// SPDX-License-Identifier: MIT
#include "usage.h"

#include <algorithm>
#include <cstddef>

namespace corvana::usage {
namespace {

// Folds only A to Z, so the result does not depend on the locale and other bytes must match
// exactly. The sizes are compared first because std::equal reads as many characters from b as a
// holds.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// The name after the dashes, without a value: "--help=x" is "help".
std::string_view bareName(std::string_view arg) {
    while (!arg.empty() && arg.front() == '-') arg.remove_prefix(1);
    // Without an '=' find() gives npos, and substr() then keeps the whole rest.
    return arg.substr(0, arg.find('='));
}

// The comparison is exact and case-sensitive. A lone "-" is turned away by the length check, and
// "--" leaves an empty name that equals no long name.
bool names(const Option &o, std::string_view arg) {
    if (arg.size() < 2 || arg.front() != '-') return false;
    const bool twoDashes = arg.starts_with("--");
    const std::string_view name = arg.substr(twoDashes ? 2 : 1);
    if (name == o.longName) return true;
    // Short names count only after a single dash: "-V" names Version, "--V" names nothing.
    return !twoDashes && !name.empty() && (name == o.shortName || name == o.otherShortName);
}

// Version gives "-v, -V, --version" (17 characters), Help "-h, --help" (10).
std::string optionNames(const Option &o) {
    std::string names = "-" + std::string(o.shortName) + ", ";
    if (!o.otherShortName.empty()) names += "-" + std::string(o.otherShortName) + ", ";
    return names + "--" + std::string(o.longName);
}

std::string optionsTable(System system) {
    std::string text;
    // Descriptions line up after the longest names.
    std::size_t width = 0;
    for (const Option &o : Options) width = std::max(width, optionNames(o).size());
    // The 4 is the length of ", /?", which the loop below appends to the help row.
    if (system == System::Windows) width = std::max(width, optionNames(Help).size() + 4);
    for (const Option &o : Options) {
        std::string names = optionNames(o);
        // Compares addresses, so o has to stay a reference into Options, and Help has to stay its
        // first entry.
        if (system == System::Windows && &o == &Options.front()) names += ", /?";
        // resize() pads a short string but cuts a long one, so width must cover the longest row,
        // with its suffix.
        names.resize(width, ' ');
        text += "  " + names + "  " + std::string(o.description) + "\n";
    }
    return text;
}

}  // namespace

// The pointer refers to an entry of Options, which lives as long as the program; the caller does
// not own it.
const Option *option(std::string_view arg) {
    for (const Option &o : Options)
        if (names(o, arg)) return &o;
    return nullptr;
}

const Option *optionWithValue(std::string_view arg) {
    const std::size_t equals = arg.find('=');
    if (equals == std::string_view::npos) return nullptr;
    // Cut at the first '=', so "--version=1" is looked up as "--version". An empty value, as in
    // "--help=", still counts as one.
    return option(arg.substr(0, equals));
}

// option() finds none of these spellings, so a caller has to ask here separately.
bool isWindowsHelpSwitch(std::string_view arg) {
    for (const std::string_view s : {"/?", "/h", "/help", "-?"})
        if (equalsIgnoringCase(arg, s)) return true;
    return false;
}

// The continuation lines under DURATION are indented by 12 spaces, the width of "  DURATION  "; a
// DurationName of another length needs them changed too.
std::string helpText(System system) {
    std::string text = "Usage: " + std::string(Program) + " [OPTION] [" +
                       std::string(DurationName) + "]\n" +
                       "A countdown timer in one small window.\n"
                       "\n"
                       "Options:\n" +
                       optionsTable(system) +
                       "\n"
                       "Arguments:\n"
                       "  " +
                       std::string(DurationName) + "  " + std::string(DurationSummary) +
                       "\n"
                       "            with units, as in 25m, 90s, 1.5h, 1h30m or 10 minutes (s, m,\n"
                       "            h or their words; several are added up); or 1 to 6 digits\n"
                       "            as typed in the window, entering from the right (130 is\n"
                       "            1 minute 30 seconds, not 130 seconds); or MM:SS or H:MM:SS,\n"
                       "            each field 0 to 99 (0:99 is 99 seconds). 99:99:99, 100\n"
                       "            hours 40 minutes 39 seconds, is the longest.\n"
                       "\n";
    if (system == System::Windows)
        text +=
            "Exit status: 0 when the window is closed and after --help or --version,\n"
            "1 when this text cannot be written, 2 for an unknown option or a wrong\n"
            "duration.\n";
    else
        text +=
            "Exit status: 0 when the window is closed and after --help or --version,\n"
            "1 when no display opens or this text cannot be written, 2 for an unknown\n"
            "option or a wrong duration.\n";
    return text;
}

// The options are written out here instead of being taken from Options, so a change to that table
// has to be repeated by hand.
std::string helpBoxText() {
    return "Usage: " + std::string(Program) + " [OPTION] [" + std::string(DurationName) +
           "]\n"
           "\n"
           "-h, --help or /?: show this help.\n"
           "-v, -V or --version: show the version.\n"
           "\n"
           "A DURATION starts the countdown at once:\n"
           "25m, 90s, 1.5h, 1h30m or 10 minutes;\n"
           "130, the digits as typed in the window\n"
           "(1 minute 30 seconds, not 130 seconds);\n"
           "25:00 or 1:00:00 (MM:SS or H:MM:SS).\n"
           "The longest is 99:99:99.\n"
           "\n"
           "Exit status: 0 when the window is closed\n"
           "and after the help or the version, 1 when\n"
           "this text cannot be written, 2 for an\n"
           "unknown option or a wrong duration.\n";
}

std::string versionText(std::string_view version) {
    return std::string(Program) + " " + std::string(version) + "\n";
}

std::string versionBoxText(std::string_view version) {
    return std::string(Program) + " " + std::string(version) +
           "\nA countdown timer in one small window.\n";
}

// The quotes go on after escaping, so shortening a long text cannot lose the closing one.
std::string quoted(std::string_view text, Charset charset) {
    return "'" + escaped(text, charset) + "'";
}

std::string unknownOption(std::string_view name, Charset charset) {
    const std::string_view bare = bareName(name);
    const Option *meant = nullptr;
    int meanings = 0;
    for (const Option &o : Options) {
        // An empty name, as from "--", would be a prefix of every long name, hence the check.
        if (!bare.empty() && o.longName.starts_with(bare)) {
            meant = &o;
            ++meanings;
        }
    }
    // A hint needs exactly one match, which also guarantees that meant is set: "--vers" suggests
    // --version, while "--x" matches nothing and points to --help.
    const std::string hint = meanings == 1 ? "did you mean --" + std::string(meant->longName) + "?"
                                           : std::string(Program) + " --help lists them";
    return "unknown option " + quoted(name, charset) + " (" + hint + ")";
}

// Reports the long name even when the short one was typed: "-v=1" is described as --version.
std::string unexpectedValue(const Option &option, std::string_view arg, Charset charset) {
    return "--" + std::string(option.longName) + " takes no value, saw " + quoted(arg, charset);
}

// Adds the line end itself, so the message comes without one, as unknownOption() and
// unexpectedValue() build it.
std::string errorLine(std::string_view message) {
    return std::string(Program) + ": " + std::string(message) + "\n";
}

}  // namespace corvana::usage
