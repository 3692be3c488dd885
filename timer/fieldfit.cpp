// SPDX-License-Identifier: MIT
#include "fieldfit.h"

#include <algorithm>

namespace corvana {

FieldFit fitField(FieldSpan home, bool rightAligned, const std::function<int(int)> &textWidth) {
    const int natural = textWidth(100);
    const int width = std::max(home.width, natural);
    if (!rightAligned) return {{home.left, width}};
    const int right = home.left + home.width;
    if (width <= right) return {{right - width, width}};
    // The widest stretch that fits. Hinting makes widths step unevenly
    // with the stretch, so each candidate is measured, not computed.
    int fits = NarrowestStretch;
    int tooWide = 100;
    while (tooWide - fits > 1) {
        const int mid = (fits + tooWide) / 2;
        (textWidth(mid) <= right ? fits : tooWide) = mid;
    }
    return {{0, right}, fits};
}

}  // namespace corvana
