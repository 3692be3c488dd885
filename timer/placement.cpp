// SPDX-License-Identifier: MIT
#include "placement.h"

#include <algorithm>
#include <cstdlib>

namespace corvana {

// Finds a free spot for a window by testing a grid of places around the centre of an area.
// placeTimer takes the grid's origin from centred, drops places that are not inside the area, and
// returns the first that overlaps no other frame. Comparisons here are strict, so frames that
// merely touch do not overlap.
bool ScreenRect::overlaps(const ScreenRect &o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
}

bool ScreenRect::inside(const ScreenRect &a) const {
    return x >= a.x && y >= a.y && x + w <= a.x + a.w && y + h <= a.y + a.h;
}

ScreenRect centred(const ScreenRect &area, int width, int height) {
    return {area.x + (area.w - width) / 2, area.y + (area.h - height) / 2, width, height};
}

ScreenRect placeTimer(const ScreenRect &area, int width, int height,
                      std::span<const ScreenRect> others, int gap) {
    const ScreenRect centre = centred(area, width, height);
    const int stepX = width + gap, stepY = height + gap;
    // Enough rings to reach every edge of the area from its centre.
    const int rings = std::max(area.w / std::max(stepX, 1), area.h / std::max(stepY, 1)) + 1;
    // 0, 1, -1, 2, -2...: right before left, below before above.
    const auto offset = [](int k) { return k % 2 ? (k + 1) / 2 : -(k / 2); };
    for (int ring = 0; ring <= rings; ++ring) {
        for (int row = 0; row <= 2 * ring; ++row) {
            for (int column = 0; column <= 2 * ring; ++column) {
                const int i = offset(column), j = offset(row);
                // Cells nearer the centre were tried in earlier rings. Ring 1 skips (0, 0) and
                // starts with (1, 0), then (-1, 0), then (0, 1).
                if (std::max(std::abs(i), std::abs(j)) != ring) continue;
                const ScreenRect place{centre.x + i * stepX, centre.y + j * stepY, width, height};
                if (!place.inside(area)) continue;
                if (std::none_of(others.begin(), others.end(),
                                 [&](const ScreenRect &o) { return o.overlaps(place); }))
                    return place;
            }
        }
    }
    // Also reached when the window is larger than the area, as no place then passes inside().
    return centre;
}

}  // namespace corvana
