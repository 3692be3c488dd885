// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace corvana {

// A colour as the front ends hand it over: 8 bits a channel.
struct Rgb8 {
    std::uint8_t red, green, blue;
};

// The contrast ratio of two colours (1 to 21), by their relative luminance.
double contrastRatio(Rgb8 a, Rgb8 b);

// Whether black text stands out more than white on `background`.
bool blackReadsBetterOn(Rgb8 background);

}  // namespace corvana
