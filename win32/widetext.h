// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace corvana::win32 {

// UTF-8, as the timer logic writes its texts, to the UTF-16 of the window functions.
std::wstring widen(std::string_view utf8);
// And back: a window's text to UTF-8, to compare with the logic's, and what
// the system gives in UTF-16 (a command line, a path).
std::string narrow(std::wstring_view utf16);

}  // namespace corvana::win32
