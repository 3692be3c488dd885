// SPDX-License-Identifier: MIT
#pragma once

#include <span>

namespace corvana {

// Between one timer's window and the next, in pixels at 96 dpi.
inline constexpr int TimerGap = 8;

// A rectangle on the screen, in the front end's pixels: its left and top
// edges, width and height.
struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;

    bool operator==(const ScreenRect &) const = default;
    bool overlaps(const ScreenRect &other) const;
    bool inside(const ScreenRect &area) const;
};

// A window of `width` by `height` (its frame) centred on `area`, the work
// area of the primary monitor.
ScreenRect centred(const ScreenRect &area, int width, int height);

// Where a timer's window of `width` by `height` opens when the frames of
// the other timers' windows are `others`: centred on `area` when that place
// is free, so the first timer keeps the centre; else the nearest free place
// beside it or below it, a `gap` apart, in rings around the centre: right,
// left, below (right, left), above (right, left), then the next ring. Each
// place lies wholly in `area`, never across a seam to another monitor. With
// no free place left, centred again.
ScreenRect placeTimer(const ScreenRect &area, int width, int height,
                      std::span<const ScreenRect> others, int gap);

}  // namespace corvana
