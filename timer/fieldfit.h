// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace corvana {

// Where a time field lies across the window, in pixels from its left edge.
struct FieldSpan {
    int left = 0;
    int width = 0;

    bool operator==(const FieldSpan &) const = default;
};

// A field's place and how narrow its text is drawn there: the glyphs' width
// in percent of the font's own, 100 unless the text is condensed to fit.
struct FieldFit {
    FieldSpan span;
    int stretch = 100;

    bool operator==(const FieldFit &) const = default;
};

// The narrowest a text is condensed to: past that, digits no longer read.
inline constexpr int NarrowestStretch = 50;

// Where a time field goes to show its text, which `textWidth(stretch)`
// measures at a stretch of the field's font: where the form put it (`home`)
// while the text fits, else widened to the text, never narrower than the
// form made it. The others keep their left edge. A right-aligned field keeps
// its right edge, so the colon after it keeps its distance; "100" hours grow
// to the left as far as the window's left edge, and a text wider than that
// room is condensed until it fits, so no digit is cut off at the edge.
FieldFit fitField(FieldSpan home, bool rightAligned, const std::function<int(int)> &textWidth);

}  // namespace corvana
