// SPDX-License-Identifier: MIT
// What the tone tests expect of a backend and of what it plays. Each check reports through
// QtTest: call QTest::currentTestFailed() afterwards.
#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <cmath>
#include <memory>

#include "alarmtone.h"
#include "heardtones.h"
#include "monitorrecorder.h"
#include "soundserver.h"
#include "tonegenerator.h"

namespace corvana::testing {

using namespace corvana::qt;

// Starts the server (again) and a fresh recording of its sink.
inline void startRecorded(SoundServer &server, std::unique_ptr<MonitorRecorder> &recorder) {
    recorder.reset();
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    recorder = std::make_unique<MonitorRecorder>(server);
    QVERIFY2(recorder->start(&error), qPrintable(error));
}

// play() hands the tone over and returns; waiting on the sound server would show as a call
// that outlasts the tone it asked for. Its time is a benchmark figure, not checked here.
inline void playPromptly(AlarmTone &tone, unsigned frequency, unsigned durationMs) {
    QElapsedTimer timer;
    timer.start();
    tone.play(frequency, durationMs);
    const qint64 took = timer.elapsed();
    QVERIFY2(
        took < qint64(durationMs),
        qPrintable(QStringLiteral("play() of a %1 ms tone took %2 ms").arg(durationMs).arg(took)));
}

// The burst is the tone asked for: its length (the ramps' quietest millisecond at each end
// falls under the threshold), its pitch, and its level (no volume change on the way, no
// clipping).
inline void verifyHeardTone(MonitorRecorder &recorder, const Burst &burst, unsigned frequency,
                            unsigned durationMs, double lengthToleranceMs = 3.0) {
    const double lengthMs = toMs(burst.length());
    QVERIFY2(std::abs(lengthMs - durationMs) <= lengthToleranceMs,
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

    const int peak = peakOf(sound);
    const double full = ToneAmplitude * 32767.0;
    QVERIFY2(peak >= 0.9 * full && peak <= 1.02 * full,
             qPrintable(QStringLiteral("expected a peak near %1, heard %2").arg(full).arg(peak)));
}

// Waits until the recording holds `count` tones and checks that the ones from index `from` on
// are each the tone asked for. Returns all of them.
inline std::vector<Burst> verifyTonesHeard(MonitorRecorder &recorder, std::size_t count,
                                           std::size_t from, unsigned frequency,
                                           unsigned durationMs, double lengthToleranceMs = 3.0) {
    const std::vector<Burst> bursts = waitForTones(recorder, count);
    [&] {
        QVERIFY2(
            bursts.size() == count,
            qPrintable(
                QStringLiteral("expected %1 tone(s), heard %2").arg(count).arg(describe(bursts))));
        for (std::size_t i = from; i < count; ++i) {
            verifyHeardTone(recorder, bursts[i], frequency, durationMs, lengthToleranceMs);
            if (QTest::currentTestFailed()) return;
        }
    }();
    return bursts;
}

}  // namespace corvana::testing
