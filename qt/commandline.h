// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace corvana::qt {

// The program's command line, read before anything needs a display: --help
// and --version are answered and a wrong command line refused here, on
// stdout and stderr. Qt's own options (-platform, -display, -style...) are
// let through for the application object to take.
class CommandLine {
public:
    CommandLine(int argc, char **argv);

    // The exit status when the program ends here, having answered or refused
    // the command line; nothing when the window is to open.
    std::optional<int> exitStatus() const { return m_exit; }

    // The duration to start with, as cells of the display; nothing without one.
    const std::optional<std::array<std::uint16_t, 6>> &duration() const { return m_duration; }

private:
    std::optional<int> m_exit;
    std::optional<std::array<std::uint16_t, 6>> m_duration;
};

}  // namespace corvana::qt
