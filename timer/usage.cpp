// SPDX-License-Identifier: MIT
#include "usage.h"

#include <algorithm>
#include <cstddef>

namespace corvana::usage {

std::string helpText() {
    std::string text = "Usage: " + std::string(Program) + " [OPTION] [" +
                       std::string(DurationName) + "]\n" +
                       "A countdown timer in one small window.\n"
                       "\n"
                       "Options:\n";
    // Descriptions line up after the longest "-h, --help".
    std::size_t width = 0;
    for (const Option &o : Options) width = std::max(width, o.longName.size() + 6);
    for (const Option &o : Options) {
        std::string names = "-" + std::string(o.shortName) + ", --" + std::string(o.longName);
        names.resize(width, ' ');
        text += "  " + names + "  " + std::string(o.description) + "\n";
    }
    text +=
        "\n"
        "Arguments:\n"
        "  " +
        std::string(DurationName) + "  " + std::string(DurationSummary) +
        "\n"
        "            1 to 6 digits as typed in the window, entering from the right\n"
        "            (130 is 1 minute 30 seconds), or MM:SS or H:MM:SS, each field\n"
        "            0 to 99 (0:99 is 99 seconds; 99:99:99 is the longest).\n"
        "\n"
        "Exit status: 0 when the window is closed and after --help or --version,\n"
        "1 when no display opens or this text cannot be written, 2 for an unknown\n"
        "option or a wrong duration.\n";
    return text;
}

std::string versionText(std::string_view version) {
    return std::string(Program) + " " + std::string(version) + "\n";
}

std::string quoted(std::string_view text) {
    constexpr std::size_t MaxShown = 40;
    static constexpr char Hex[] = "0123456789abcdef";
    std::string shown;
    std::size_t i = 0;
    for (; i < text.size() && shown.size() < MaxShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            shown += "\\x";
            shown += Hex[c >> 4];
            shown += Hex[c & 0xf];
        }
    }
    return "'" + shown + (i < text.size() ? "...'" : "'");
}

std::string unknownOption(std::string_view name) {
    return "unknown option " + quoted(name) + " (" + std::string(Program) + " --help lists them)";
}

std::string errorLine(std::string_view message) {
    return std::string(Program) + ": " + std::string(message) + "\n";
}

}  // namespace corvana::usage
