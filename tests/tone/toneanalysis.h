// SPDX-License-Identifier: MIT
// Measuring recorded or generated tones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvana::testing {

// The largest magnitude of any sample.
int peakOf(std::span<const std::int16_t> samples);

// Mean power of one frequency in the samples (Goertzel), in full-scale units squared.
double tonePower(std::span<const std::int16_t> samples, double frequencyHz, unsigned sampleRate);

// How many times stronger frequencyHz is than the tones a fifth of it below and a quarter above:
// large for a clean tone of that pitch, about 1 or less for anything else.
double pitchContrast(std::span<const std::int16_t> samples, double frequencyHz,
                     unsigned sampleRate);

struct Burst {
    std::size_t begin;  // first sample above the threshold
    std::size_t end;    // one past the last
    std::size_t length() const { return end - begin; }
};

// Stretches of sound louder than threshold, split where it stays below for at least minGap
// samples (a sine itself dips below at every zero crossing).
std::vector<Burst> findBursts(std::span<const std::int16_t> samples, int threshold,
                              std::size_t minGap);

}  // namespace corvana::testing
