// SPDX-License-Identifier: MIT
#include "tonegenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvana {

std::vector<std::int16_t> generateTone(unsigned frequencyHz, unsigned durationMs,
                                       unsigned sampleRate) {
    const auto count = static_cast<std::size_t>(std::uint64_t{durationMs} * sampleRate / 1000);
    std::vector<std::int16_t> samples(count);
    if (count == 0) return samples;

    const std::size_t fade =
        std::min<std::size_t>(std::uint64_t{sampleRate} * ToneFadeMs / 1000, count / 2);
    const double peak = ToneAmplitude * 32767.0;
    const double step = 2.0 * std::numbers::pi * frequencyHz / sampleRate;

    for (std::size_t i = 0; i < count; ++i) {
        // Distance in samples from the nearer end; the ramp reaches 1 at `fade`.
        const std::size_t edge = std::min(i, count - 1 - i);
        const double envelope =
            edge >= fade ? 1.0 : 0.5 * (1.0 - std::cos(std::numbers::pi * edge / fade));
        // One second holds a whole number of periods, so wrapping there keeps the
        // phase exact however long the tone.
        const double phase = step * static_cast<double>(i % sampleRate);
        samples[i] = static_cast<std::int16_t>(std::lround(peak * envelope * std::sin(phase)));
    }
    return samples;
}

}  // namespace corvana
