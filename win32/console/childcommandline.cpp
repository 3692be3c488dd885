// SPDX-License-Identifier: MIT
#include "childcommandline.h"

namespace corvana::win32 {
namespace {

bool needsQuotes(const std::wstring &argument) {
    return argument.empty() || argument.find_first_of(L" \t\n\v\"") != std::wstring::npos;
}

// Backslashes are literal unless a quote follows them, so only those before
// a quote (the argument's own, or the closing one) are doubled.
void appendQuoted(std::wstring &line, const std::wstring &argument) {
    if (!needsQuotes(argument)) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

std::wstring childCommandLine(const std::vector<std::wstring> &arguments) {
    std::wstring line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) line += L' ';
        if (i == 0) {
            // The program's name is read up to the next quote, with no
            // escapes: a path holds no quote, so quoting it whole is enough.
            line += L'"' + arguments[i] + L'"';
        } else {
            appendQuoted(line, arguments[i]);
        }
    }
    return line;
}

}  // namespace corvana::win32
