// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace corvana::win32 {

enum class Stream { Output, Error };

// Writes a message where whoever started the program sees it. A windowed
// program has no console of its own: it writes to its standard handle when
// it was given one (redirected to a file or a pipe), else to the console of
// the program that started it (a prompt), else, when started from Explorer
// or a shortcut, it shows the text in a message box. `text` is UTF-8 with
// '\n' line ends.
void report(Stream stream, std::string_view text);

// Answers --help or --version as report() does, `boxText` in a message box.
// Returns the exit status: 0, or 1 when the standard output it was given
// could not take it all (a full disk, a pipe whose reader has gone), which
// is then said on the standard error.
int answer(std::string_view text, std::string_view boxText);

// The system's words for an error (GetLastError's), without its closing full
// stop, in UTF-8.
std::string errorText(unsigned long error);

}  // namespace corvana::win32
