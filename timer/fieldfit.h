// SPDX-License-Identifier: MIT
#pragma once

namespace corvana {

// Where a time field lies across the window, in pixels from its left edge.
struct FieldSpan {
    int left = 0;
    int width = 0;

    bool operator==(const FieldSpan &) const = default;
};

// Where a time field goes to show a text `textWidth` pixels wide: where the
// form put it (`home`) while the text fits, else widened to the text, never
// narrower than the form made it. A right-aligned field keeps its right edge,
// so "100" hours grow to the left, but never past the window's left edge:
// from there on the field grows to the right. The others keep their left
// edge.
FieldSpan fitField(FieldSpan home, int textWidth, bool rightAligned);

}  // namespace corvana
