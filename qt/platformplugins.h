// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QStringList>
#include <string>

namespace corvana::qt {

// The platform chosen on Qt's command line (-platform) or else in
// QT_QPA_PLATFORM, as Qt takes it: a list to try in turn, each name with
// its options ("wayland;xcb:arg"). Empty when none was chosen.
QByteArray chosenPlatform(int argc, char **argv);

// The platforms of the plugins where Qt looks for them (QT_QPA_PLATFORM_PLUGIN_PATH,
// -platformpluginpath, then "platforms" under each library path), read
// from the plugins' metadata without loading them. Call before the
// application object is made.
QStringList installedPlatforms(int argc, char **argv);

// One line when a platform was chosen and none of those chosen is
// installed, which Qt would answer with several lines and an abort; empty
// otherwise, and for Wayland's, whose missing plugin is said with its package.
std::string missingPlatform(int argc, char **argv);

}  // namespace corvana::qt
