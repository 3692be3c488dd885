// SPDX-License-Identifier: MIT
#include "appicon.h"

#include <QSize>
#include <QString>

namespace corvana {

QIcon appIcon() {
    QIcon icon;
    // Each size is rendered for itself (16 from its own drawing); Qt would
    // otherwise scale the nearest one and blur the small icons. The window
    // needs no more sizes than title bars and task switchers show: every
    // size here is decoded at start-up, and the menus and launchers take
    // their icon from the theme through the desktop file.
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace corvana
