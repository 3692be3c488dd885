// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace corvana::win32 {

// A command line that CommandLineToArgvW (and the C runtime) reads back as
// exactly `arguments`, the first being the program's path: each argument in
// double quotes where it needs them, with the backslashes before a quote
// doubled and the quote escaped.
std::wstring childCommandLine(const std::vector<std::wstring> &arguments);

}  // namespace corvana::win32
