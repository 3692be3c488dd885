// SPDX-License-Identifier: MIT
// The samples of the alarm tone: pitch, length, the ramps at both ends, and headroom.
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "toneanalysis.h"
#include "tonegenerator.h"

using namespace corvana;
using namespace corvana::testing;

namespace {

using Samples = std::vector<std::int16_t>;

}  // namespace

class TestToneGenerator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shape_data() {
        QTest::addColumn<unsigned>("frequency");
        QTest::addColumn<unsigned>("durationMs");
        QTest::addColumn<unsigned>("rate");
        QTest::newRow("alarm 1000 Hz 165 ms 48 kHz") << 1000u << 165u << 48000u;
        QTest::newRow("440 Hz 300 ms 44.1 kHz") << 440u << 300u << 44100u;
        QTest::newRow("2500 Hz 50 ms 22.05 kHz") << 2500u << 50u << 22050u;
        QTest::newRow("1000 Hz 7 ms, ramps overlap") << 1000u << 7u << 48000u;
        QTest::newRow("1000 Hz 2 s, phase stays exact") << 1000u << 2000u << 48000u;
    }

    void shape() {
        QFETCH(unsigned, frequency);
        QFETCH(unsigned, durationMs);
        QFETCH(unsigned, rate);
        const Samples tone = generateTone(frequency, durationMs, rate);
        const std::size_t n = tone.size();

        QCOMPARE(n, std::size_t(std::uint64_t{durationMs} * rate / 1000));
        QCOMPARE(tone.front(), std::int16_t(0));
        QCOMPARE(tone.back(), std::int16_t(0));

        // A step between neighbours can be no larger than the sine's own slope at full
        // amplitude; anything more is a click (a broken ramp or a phase jump).
        const double full = ToneAmplitude * 32767.0;
        const double maxStep = full * 2.0 * std::numbers::pi * frequency / rate + 2.0;
        for (std::size_t i = 1; i < n; ++i) {
            const int step = std::abs(int{tone[i]} - int{tone[i - 1]});
            if (step > maxStep)
                QFAIL(qPrintable(QStringLiteral("jump of %1 at sample %2 of %3, allowed %4")
                                     .arg(step)
                                     .arg(i)
                                     .arg(n)
                                     .arg(maxStep)));
        }

        // Headroom: never above the chosen level, so nothing clips or wraps round.
        const int peak = peakOf(tone);
        QVERIFY2(peak <= std::lround(full),
                 qPrintable(QStringLiteral("peak %1 above %2").arg(peak).arg(std::lround(full))));

        // The pitch: two sign changes per period...
        int crossings = 0;
        int lastSign = 0;
        for (const std::int16_t x : tone) {
            const int sign = (x > 0) - (x < 0);
            if (sign != 0 && lastSign != 0 && sign != lastSign) ++crossings;
            if (sign != 0) lastSign = sign;
        }
        const double expectedCrossings = 2.0 * frequency * durationMs / 1000.0;
        QVERIFY2(std::abs(crossings - expectedCrossings) <= 2.0,
                 qPrintable(QStringLiteral("expected about %1 zero crossings, counted %2")
                                .arg(expectedCrossings)
                                .arg(crossings)));
        // ...and nothing but it, which only a tone of some length can show sharply.
        if (frequency * durationMs >= 20 * 1000) {
            const double contrast = pitchContrast(tone, frequency, rate);
            QVERIFY2(contrast > 100.0,
                     qPrintable(QStringLiteral("%1 Hz only %2 times stronger than its neighbours")
                                    .arg(frequency)
                                    .arg(contrast)));
        }
    }

    void ramps_data() {
        QTest::addColumn<unsigned>("frequency");
        QTest::addColumn<unsigned>("rate");
        QTest::newRow("1000 Hz 48 kHz") << 1000u << 48000u;
        QTest::newRow("1000 Hz 44.1 kHz") << 1000u << 44100u;
        QTest::newRow("400 Hz 48 kHz") << 400u << 48000u;
    }

    // The loudness rises steadily over the first few milliseconds, holds at full level, and
    // falls steadily over the last few: peaks of successive half-periods show it.
    void ramps() {
        QFETCH(unsigned, frequency);
        QFETCH(unsigned, rate);
        const Samples tone = generateTone(frequency, 165, rate);
        const std::size_t halfPeriod = rate / frequency / 2;
        const std::size_t fade = std::size_t{rate} * ToneFadeMs / 1000;
        const auto peakAt = [&](std::size_t from) {
            return peakOf(std::span(tone).subspan(from, halfPeriod));
        };

        for (std::size_t at = halfPeriod; at + halfPeriod <= fade; at += halfPeriod) {
            QVERIFY2(peakAt(at) >= peakAt(at - halfPeriod),
                     qPrintable(QStringLiteral("fade-in falls from %1 to %2 at sample %3")
                                    .arg(peakAt(at - halfPeriod))
                                    .arg(peakAt(at))
                                    .arg(at)));
            const std::size_t back = tone.size() - at - halfPeriod;
            QVERIFY2(peakAt(back) >= peakAt(back + halfPeriod),
                     qPrintable(QStringLiteral("fade-out rises from %1 to %2 at sample %3")
                                    .arg(peakAt(back))
                                    .arg(peakAt(back + halfPeriod))
                                    .arg(back + halfPeriod)));
        }
        // Still quiet right after the start and right before the end.
        const int full = int(std::lround(ToneAmplitude * 32767.0));
        QVERIFY2(peakAt(0) < full / 4,
                 qPrintable(QStringLiteral("first half-period peaks at %1").arg(peakAt(0))));
        QVERIFY2(peakAt(tone.size() - halfPeriod) < full / 4,
                 qPrintable(QStringLiteral("last half-period peaks at %1")
                                .arg(peakAt(tone.size() - halfPeriod))));

        // Everything between the ramps at the full level, within a sample's rounding.
        for (std::size_t at = fade; at + halfPeriod <= tone.size() - fade; at += halfPeriod) {
            const int peak = peakAt(at);
            QVERIFY2(peak >= full * 0.98,
                     qPrintable(QStringLiteral("only %1 of %2 at sample %3, past the fade")
                                    .arg(peak)
                                    .arg(full)
                                    .arg(at)));
        }
    }

    void emptyWhenNothingToPlay_data() {
        QTest::addColumn<unsigned>("durationMs");
        QTest::addColumn<unsigned>("rate");
        QTest::newRow("no duration") << 0u << 48000u;
        QTest::newRow("no sample rate") << 165u << 0u;
    }

    void emptyWhenNothingToPlay() {
        QFETCH(unsigned, durationMs);
        QFETCH(unsigned, rate);
        QCOMPARE(generateTone(1000, durationMs, rate).size(), std::size_t(0));
    }
};

QTEST_APPLESS_MAIN(TestToneGenerator)
#include "tst_tonegenerator.moc"
