// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

namespace corvana {

inline constexpr unsigned ToneSampleRate = 48000;
// Half of full scale (about -6 dBFS): loud enough to be heard over a room,
// with headroom left for whatever the sound server mixes in.
inline constexpr double ToneAmplitude = 0.5;
// A raised-cosine ramp this long at each end keeps the speaker from clicking.
inline constexpr unsigned ToneFadeMs = 5;

// A sine burst, mono signed 16-bit, exactly durationMs * sampleRate / 1000
// samples long. Tones shorter than two fades get a shorter, symmetric ramp.
std::vector<std::int16_t> generateTone(unsigned frequencyHz, unsigned durationMs,
                                       unsigned sampleRate = ToneSampleRate);

}  // namespace corvana
