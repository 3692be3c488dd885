// SPDX-License-Identifier: MIT
#include "appicon.h"

#include <QSize>
#include <QString>

namespace corvana {

QIcon appIcon() {
    QIcon builtIn;
    // Each size is rendered for itself (16 and 24 from their own drawings); Qt
    // would otherwise scale the nearest one and blur the small icons.
    for (int size : {16, 24, 32, 48, 64, 72, 96, 128})
        builtIn.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("org.corvana.Timer"), builtIn);
}

}  // namespace corvana
