// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

namespace corvana::qt {

// The window's icon, from the PNGs built into the program.
QIcon appIcon();

}  // namespace corvana::qt
