// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <optional>

namespace corvana::qt {

// The part of the primary monitor that the desktop's panels leave to windows,
// as the window manager publishes it for the current workspace: its own
// area of each monitor where it gives them (_GTK_WORKAREAS_Dn, mutter and
// GNOME Shell), else its one work area of the whole screen (_NET_WORKAREA),
// either taken on the primary monitor. In Qt's coordinates; nothing where
// none is published, or off X11.
//
// Qt's available geometry holds the work area only on a desktop of one
// monitor: on two it is the whole monitor, under the top bar or over the
// bottom panel.
std::optional<QRect> primaryWorkArea();

}  // namespace corvana::qt
