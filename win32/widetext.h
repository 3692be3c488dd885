// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace corvana::win32 {

// UTF-8, as the timer logic writes its texts, to the UTF-16 of the window functions.
std::wstring widen(std::string_view utf8);

}  // namespace corvana::win32
