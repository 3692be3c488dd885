// SPDX-License-Identifier: MIT
#include "waylandplugin.h"

#include "platformplugins.h"

namespace corvana::qt {

bool waylandPluginInstalled() {
    for (const QString &key : installedPlatforms(0, nullptr))
        if (key.startsWith(QStringLiteral("wayland"), Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace corvana::qt
