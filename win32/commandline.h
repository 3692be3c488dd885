// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace corvana::win32 {

// The program's command line (CommandLineToArgvW's reading of it): --help
// and --version are answered and a wrong command line refused here, before
// any window. The same options as on Linux; /? asks for the help too, as
// Windows programs do.
class CommandLine {
public:
    CommandLine();

    // The exit status when the program ends here; nothing when the window is to open.
    std::optional<int> exitStatus() const { return m_exit; }

    // The duration to start with, as cells of the display; nothing without one.
    const std::optional<std::array<std::uint16_t, 6>> &duration() const { return m_duration; }

private:
    std::optional<int> m_exit;
    std::optional<std::array<std::uint16_t, 6>> m_duration;
};

}  // namespace corvana::win32
