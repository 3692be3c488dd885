// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

namespace corvana {

// The icon of the installed theme when there is one, else the PNGs built into
// the program.
QIcon appIcon();

}  // namespace corvana
