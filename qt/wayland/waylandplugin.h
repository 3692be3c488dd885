// SPDX-License-Identifier: MIT
#pragma once

namespace corvana::qt {

// Whether Qt's Wayland platform plugin (Debian's qt6-wayland) is where Qt
// looks for platform plugins. Qt aborts without it, telling the user to
// reinstall the program; the caller says what is missing instead. Call
// before the application object is made.
bool waylandPluginInstalled();

}  // namespace corvana::qt
