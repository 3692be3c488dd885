// SPDX-License-Identifier: MIT
#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace corvana {
namespace {

// Compares colours by the WCAG formulas: 8-bit channels are scaled to 0..1, made linear and
// weighted into one luminance per colour.
double luminance(Rgb8 c) {
    const auto linear = [](std::uint8_t channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

}  // namespace

double contrastRatio(Rgb8 a, Rgb8 b) {
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool blackReadsBetterOn(Rgb8 background) {
    return contrastRatio({0, 0, 0}, background) >= contrastRatio({255, 255, 255}, background);
}

}  // namespace corvana
