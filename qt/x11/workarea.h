// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <array>
#include <cstdint>
#include <optional>

namespace corvana::qt {

// The part of the primary monitor that the desktop's panels leave to windows,
// as the window manager publishes it for the current workspace: its own
// area of each monitor where it gives them (_GTK_WORKAREAS_Dn, mutter and
// GNOME Shell), else its one work area of the whole screen (_NET_WORKAREA),
// either taken on the primary monitor.
//
// Qt's available geometry holds the work area only on a desktop of one
// monitor: on two it is the whole monitor, under the top bar or over the
// bottom panel.
class WorkArea {
public:
    // Asks the X server for the properties' atoms, to be answered while the
    // form is being built.
    WorkArea();
    ~WorkArea();
    WorkArea(const WorkArea &) = delete;
    WorkArea &operator=(const WorkArea &) = delete;

    // In Qt's coordinates; nothing where none is published, or off X11.
    std::optional<QRect> primary();

private:
    void takeAtoms();

    void *m_connection = nullptr;
    // The atoms' names are sent at once and their numbers taken when first
    // needed, so start-up waits for no answer; 0 once taken.
    std::array<unsigned, 3> m_atomRequests{};
    std::array<std::uint32_t, 3> m_atoms{};
};

}  // namespace corvana::qt
