// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvana {

// What the reader of the program's messages is shown: a terminal or a
// file in a locale that is not UTF-8 (ASCII is all it is sure to show as
// it is), or one that shows UTF-8 (a UTF-8 locale, a Windows console or
// message box, which take Unicode).
enum class Charset { Ascii, Utf8 };

// `text` made safe to show in a message: printable ASCII as it is, and in
// Utf8 also every printable character of well-formed UTF-8; every other byte
// (control bytes, broken UTF-8, invisible and bidirectional format
// characters, spaces other than ASCII's) and the backslash as \xNN, so that
// a message never carries a terminal's escape sequences or text that reads
// otherwise than it is. Cut, marked by "...", once about `max` bytes are shown.
std::string escaped(std::string_view text, Charset charset, std::size_t max = 40);

}  // namespace corvana
