// SPDX-License-Identifier: MIT
#include "fontfit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <algorithm>

namespace corvana::qt {
namespace {

using namespace Qt::StringLiterals;

// The installed ones of `families`, in their order. One listing of the font
// database: QFontDatabase::hasFamily() has fontconfig resolve each name as an
// alias first, which for a handful of names costs more at start-up than
// opening a font.
QStringList installed(const QStringList &families) {
    const QStringList all = QFontDatabase::families();
    QStringList found;
    for (const QString &family : families)
        if (all.contains(family, Qt::CaseInsensitive)) found.append(family);
    return found;
}

QFont pixelFont(const QStringList &installedFamilies, int pixelSize) {
    QFont font =
        installedFamilies.isEmpty() ? QApplication::font() : QFont(installedFamilies.first());
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace

QFont installedFont(const QStringList &families, int pixelSize) {
    return pixelFont(installed(families), pixelSize);
}

QFont fittingFont(const QStringList &families, int pixelSize,
                  const std::function<bool(const QFont &)> &fits, int smallest) {
    const QStringList candidates = installed(families);
    QStringList tooWide;
    for (const QString &family : candidates) {
        // A family whose condensed or narrow cut was already too wide is
        // wider still: not worth opening a font to find out.
        if (tooWide.contains(family + u" Condensed"_s) || tooWide.contains(family + u" Narrow"_s))
            continue;
        QFont font(family);
        font.setPixelSize(pixelSize);
        if (fits(font)) return font;
        tooWide.append(family);
    }
    QFont font = pixelFont(candidates, pixelSize);
    while (font.pixelSize() > std::max(1, smallest) && !fits(font))
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

QFont fittingFont(const QStringList &families, int pixelSize, const QString &sample, int width) {
    return fittingFont(families, pixelSize, [&](const QFont &font) {
        return QFontMetrics(font).horizontalAdvance(sample) <= width;
    });
}

}  // namespace corvana::qt
