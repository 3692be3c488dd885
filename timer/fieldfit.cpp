// SPDX-License-Identifier: MIT
#include "fieldfit.h"

#include <algorithm>

namespace corvana {

FieldSpan fitField(FieldSpan home, int textWidth, bool rightAligned) {
    const int width = std::max(home.width, textWidth);
    const int left = rightAligned ? std::max(0, home.left + home.width - width) : home.left;
    return {left, width};
}

}  // namespace corvana
