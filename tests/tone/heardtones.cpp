// SPDX-License-Identifier: MIT
#include "heardtones.h"

#include <QDeadlineTimer>
#include <QTest>
#include <cmath>

#include "tonegenerator.h"

namespace corvana::testing {

namespace {

// Within a tone the level dips under the threshold only for a few samples at each zero
// crossing; back-to-back tones are still apart by their ramps' quiet ends, about 2 ms.
constexpr std::size_t MinGap = RecordRate * 3 / 2000;

}  // namespace

int heardThreshold() { return int(std::lround(ToneAmplitude * 32767.0 / 10)); }

double toMs(std::size_t samples) { return samples * 1000.0 / RecordRate; }

std::vector<Burst> heardTones(MonitorRecorder &recorder) {
    return findBursts(recorder.samples(), heardThreshold(), MinGap);
}

std::vector<Burst> waitForTones(MonitorRecorder &recorder, std::size_t count, int quietMs,
                                int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    std::vector<Burst> bursts;
    for (;;) {
        bursts = heardTones(recorder);
        if (bursts.size() >= count &&
            toMs(recorder.samples().size() - bursts.back().end) >= quietMs)
            return bursts;
        if (deadline.hasExpired()) return bursts;
        QTest::qWait(20);
    }
}

bool recordFor(MonitorRecorder &recorder, int ms, int timeoutMs) {
    const double until = recorder.recordedMs() + ms;
    return QTest::qWaitFor([&] { return recorder.recordedMs() >= until; }, timeoutMs);
}

QString describe(const std::vector<Burst> &bursts) {
    QStringList parts;
    for (const Burst &b : bursts)
        parts << QStringLiteral("at %1 ms for %2 ms")
                     .arg(toMs(b.begin), 0, 'f', 1)
                     .arg(toMs(b.length()), 0, 'f', 1);
    return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(", "));
}

}  // namespace corvana::testing
