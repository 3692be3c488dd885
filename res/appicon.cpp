// SPDX-License-Identifier: MIT
#include "appicon.h"

#include <QImageReader>
#include <QPixmap>
#include <QString>

namespace corvana {

QIcon appIcon() {
    QIcon icon;
    // Each size is rendered for itself (16 from its own drawing); Qt would
    // otherwise scale the nearest one and blur the small icons. The window
    // needs no more sizes than title bars and task switchers show: every
    // size here is decoded at start-up, and the menus and launchers take
    // their icon from the theme through the desktop file.
    for (int size : {16, 32, 48, 64}) {
        // Read as PNG and nothing else: left to guess, Qt first asks every
        // image-format plugin whether it reads the file, which loads them all.
        QImageReader reader(QStringLiteral(":/icons/%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

}  // namespace corvana
