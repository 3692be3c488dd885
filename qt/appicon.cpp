// SPDX-License-Identifier: MIT
#include "appicon.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QResource>

namespace corvana::qt {

QIcon appIcon() {
    QIcon icon;
    // Each size is rendered for itself (16 from its own drawing); Qt would
    // otherwise scale the nearest one and blur the small icons. The window
    // needs no more sizes than title bars and task switchers show, and the
    // menus and launchers take their icon from the theme through the desktop
    // file. The sizes are built in as the PNGs' pixels (render-icons.sh), so
    // that start-up decodes no image and loads no image-format plugin. Which
    // sizes is the build's choice (res/CMakeLists.txt): each file is named
    // after its size.
    QDirIterator files(QStringLiteral(":/icons"));
    while (files.hasNext()) {
        const QString path = files.next();
        const int size = QFileInfo(path).baseName().toInt();
        const QByteArray pixels = QResource(path).uncompressedData();
        if (size <= 0 || pixels.size() != qsizetype{size} * size * 4) continue;
        // Format_ARGB32 lies in memory as B, G, R, A on the little-endian
        // machines the front end runs on.
        const QImage image(reinterpret_cast<const uchar *>(pixels.constData()), size, size,
                           size * 4, QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace corvana::qt
