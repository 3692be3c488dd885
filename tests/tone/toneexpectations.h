// SPDX-License-Identifier: MIT
// What a played tone must look like at the sink's monitor.
#pragma once

#include <QTest>
#include <cmath>

#include "heardtones.h"
#include "tonegenerator.h"

namespace corvana::testing {

// The burst is the tone asked for: its length (the ramps' quietest millisecond at each end
// falls under the threshold), its pitch, and its level (no volume change on the way, no
// clipping). Call QTest::currentTestFailed() afterwards.
inline void verifyHeardTone(MonitorRecorder &recorder, const Burst &burst, unsigned frequency,
                            unsigned durationMs) {
    const double lengthMs = toMs(burst.length());
    QVERIFY2(std::abs(lengthMs - durationMs) <= 3.0,
             qPrintable(QStringLiteral("expected a %1 ms tone, heard %2 ms")
                            .arg(durationMs)
                            .arg(lengthMs, 0, 'f', 1)));

    const std::span<const std::int16_t> sound =
        std::span(recorder.samples()).subspan(burst.begin, burst.length());
    const double contrast = pitchContrast(sound, frequency, RecordRate);
    QVERIFY2(contrast > 30.0,
             qPrintable(QStringLiteral("expected %1 Hz, but it is only %2 times stronger than "
                                       "its neighbours")
                            .arg(frequency)
                            .arg(contrast, 0, 'f', 1)));

    int peak = 0;
    for (const std::int16_t x : sound) peak = std::max(peak, std::abs(int{x}));
    const double full = ToneAmplitude * 32767.0;
    QVERIFY2(peak >= 0.9 * full && peak <= 1.02 * full,
             qPrintable(QStringLiteral("expected a peak near %1, heard %2").arg(full).arg(peak)));
}

}  // namespace corvana::testing
