// SPDX-License-Identifier: MIT
#include "toneanalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace corvana::testing {

int peakOf(std::span<const std::int16_t> samples) {
    int peak = 0;
    // The magnitude is kept as int because -32768 gives 32768, one more than a 16-bit sample can
    // hold. No samples give 0.
    for (const std::int16_t x : samples) peak = std::max(peak, std::abs(int{x}));
    return peak;
}

double tonePower(std::span<const std::int16_t> samples, double frequencyHz, unsigned sampleRate) {
    if (samples.empty()) return 0.0;
    const double coeff = 2.0 * std::cos(2.0 * std::numbers::pi * frequencyHz / sampleRate);
    double s1 = 0.0, s2 = 0.0;
    for (const std::int16_t x : samples) {
        // Scaled to -1..1 first, so the power does not depend on the integer range.
        const double s0 = x / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double n = static_cast<double>(samples.size());
    // Dividing by n squared makes the result independent of length: a sine of amplitude 0.5 gives
    // about 0.5² / 4 = 0.0625.
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / (n * n);
}

double pitchContrast(std::span<const std::int16_t> samples, double frequencyHz,
                     unsigned sampleRate) {
    const double at = tonePower(samples, frequencyHz, sampleRate);
    const double below = tonePower(samples, frequencyHz * 0.8, sampleRate);
    const double above = tonePower(samples, frequencyHz * 1.25, sampleRate);
    const double strongestNeighbour = std::max(below, above);
    // Silence gives 0 rather than 0 / 0, which would be NaN.
    return strongestNeighbour > 0.0 ? at / strongestNeighbour : (at > 0.0 ? INFINITY : 0.0);
}

std::vector<Burst> findBursts(std::span<const std::int16_t> samples, int threshold,
                              std::size_t minGap) {
    std::vector<Burst> bursts;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(int{samples[i]}) <= threshold) continue;
        // end is one past the last loud sample, so the difference counts the quiet ones between:
        // with end 10 and minGap 3, a loud sample 12 extends the burst, 13 starts a new one.
        if (!bursts.empty() && i - bursts.back().end < minGap)
            bursts.back().end = i + 1;
        else
            bursts.push_back({i, i + 1});
    }
    return bursts;
}

}  // namespace corvana::testing
