// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QStringList>
#include <functional>

namespace corvana::qt {

// The first of `families` that is installed, at `pixelSize`; the
// application's font at that size when none is.
QFont installedFont(const QStringList &families, int pixelSize);

// The first of `families` that is installed and shows `sample` within
// `width` pixels at `pixelSize`; when none does, the first installed one,
// made smaller until the sample fits.
QFont fittingFont(const QStringList &families, int pixelSize, const QString &sample, int width);

// The same choice with any test of fit: the first installed family in which
// `fits` holds at `pixelSize`, else the first installed one made smaller
// until it holds (or reaches `smallest` pixels). `fits` must be a test of
// width: a family is not tried after its "Condensed" or "Narrow" cut failed.
QFont fittingFont(const QStringList &families, int pixelSize,
                  const std::function<bool(const QFont &)> &fits, int smallest = 1);

}  // namespace corvana::qt
