// SPDX-License-Identifier: MIT
#include "commandline.h"

#include <windows.h>
// windows.h first: shellapi.h builds on its types.
#include <shellapi.h>

#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "durationargument.h"
#include "usage.h"
#include "versioninfo.h"
#include "widetext.h"

namespace corvana::win32 {
namespace {

// Reads the program's arguments as narrow strings and turns them into one of two results: an exit
// status, when the run ends here, or an optional duration for the window to start with. The
// constructor does all the work in one pass over the arguments, then answers help or version, and
// only then parses what is left as a duration. If Windows cannot split the command line, the list
// is empty and the program goes on as if started without arguments.
std::vector<std::string> arguments() {
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    if (!wide) return args;
    for (int i = 1; i < count; ++i) args.push_back(narrow(wide[i]));
    LocalFree(wide);
    return args;
}

// Windows consoles and message boxes take Unicode, and a redirected
// handle gets UTF-8: a printable character is shown as itself.
constexpr Charset ReadersCharset = Charset::Utf8;

}  // namespace

CommandLine::CommandLine() {
    std::vector<std::string> positional;
    bool optionsEnd = false, help = false, version = false;
    for (const std::string &arg : arguments()) {
        const usage::Option *option = optionsEnd ? nullptr : usage::option(arg);
        // After "--" nothing is an option any more, so even "/?" becomes a positional argument.
        if (!optionsEnd && usage::isWindowsHelpSwitch(arg)) {
            help = true;
        } else if (optionsEnd || arg.size() < 2 || arg.front() != '-') {
            // An empty argument and a lone "-" are shorter than two characters and land here too,
            // left for the duration parser to judge.
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (option) {
            help = help || option->longName == usage::Help.longName;
            version = version || option->longName == usage::Version.longName;
        } else {
            const usage::Option *given = usage::optionWithValue(arg);
            // Returns at once, so an unknown option wins over a --help given before it.
            report(Stream::Error,
                   usage::errorLine(given ? usage::unexpectedValue(*given, arg, ReadersCharset)
                                          : usage::unknownOption(arg, ReadersCharset)));
            m_exit = usage::ExitUsage;
            return;
        }
    }
    // As on Linux: every option is known before any is answered, help first.
    if (help) {
        m_exit = answer(usage::helpText(usage::System::Windows), usage::helpBoxText());
        return;
    }
    if (version) {
        m_exit =
            answer(usage::versionText(CORVANA_VERSION), usage::versionBoxText(CORVANA_VERSION));
        return;
    }
    const DurationArgument duration = parseDurationArguments(positional, ReadersCharset);
    if (!duration.accepted()) {
        report(Stream::Error, usage::errorLine(duration.Error));
        m_exit = usage::ExitUsage;
        return;
    }
    // Without positional arguments m_duration stays unset, which lets the caller tell "no duration
    // given" from a duration of zero.
    if (!positional.empty()) m_duration = duration.Digits;
}

}  // namespace corvana::win32
