// SPDX-License-Identifier: MIT
// The PulseAudio backend against a real, private server: the tone arrives, play() never waits,
// and a server that is missing, dies, restarts or hangs only ever costs the bell.
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <memory>

#include "messagelog.h"
#include "monitorrecorder.h"
#include "pulsealarmtone.h"
#include "soundserver.h"
#include "toneexpectations.h"

using namespace corvana;
using namespace corvana::testing;

namespace {

// play() only hands the request over; anything near this means it waited on the server.
constexpr qint64 PlayReturnsWithinMs = 50;
// The worker's own bound is a fraction of this; more means it hangs.
constexpr qint64 DestructionWithinMs = 1000;

}  // namespace

class TestPulseAlarmTone : public QObject {
    Q_OBJECT

    std::unique_ptr<SoundServer> m_server;
    std::unique_ptr<MonitorRecorder> m_recorder;
    std::atomic<int> m_bells{0};
    std::unique_ptr<MessageLog> m_log;

    std::unique_ptr<PulseAlarmTone> makeTone() {
        return std::make_unique<PulseAlarmTone>([this] { ++m_bells; });
    }

    // Returns how long play() took.
    static qint64 timedPlay(AlarmTone &tone, unsigned frequency, unsigned durationMs) {
        QElapsedTimer timer;
        timer.start();
        tone.play(frequency, durationMs);
        return timer.elapsed();
    }

    void startServerAndRecorder() {
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        m_recorder = std::make_unique<MonitorRecorder>(*m_server);
        QVERIFY2(m_recorder->start(&error), qPrintable(error));
    }

    // Plays one tone and checks it is heard, alone, as asked.
    void verifyPlayed(AlarmTone &tone, unsigned frequency, unsigned durationMs) {
        const std::size_t before = heardTones(*m_recorder).size();
        const qint64 took = timedPlay(tone, frequency, durationMs);
        QVERIFY2(took < PlayReturnsWithinMs,
                 qPrintable(QStringLiteral("play() took %1 ms").arg(took)));
        const auto bursts = waitForTones(*m_recorder, before + 1);
        QVERIFY2(bursts.size() == before + 1,
                 qPrintable(QStringLiteral("expected %1 tone(s), heard %2")
                                .arg(before + 1)
                                .arg(describe(bursts))));
        verifyHeardTone(*m_recorder, bursts.back(), frequency, durationMs);
    }

private Q_SLOTS:
    void initTestCase() { m_log = std::make_unique<MessageLog>(); }
    void cleanupTestCase() { m_log.reset(); }

    void init() {
        m_server = std::make_unique<SoundServer>();
        m_server->useFromThisProcess();
        m_bells = 0;
        m_log->clear();
    }

    void cleanup() {
        m_recorder.reset();
        m_server.reset();
    }

    void playsTheTone_data() {
        QTest::addColumn<unsigned>("frequency");
        QTest::addColumn<unsigned>("durationMs");
        QTest::newRow("alarm tick 1000 Hz 165 ms") << 1000u << 165u;
        QTest::newRow("440 Hz 400 ms") << 440u << 400u;
    }

    void playsTheTone() {
        QFETCH(unsigned, frequency);
        QFETCH(unsigned, durationMs);
        startServerAndRecorder();
        if (QTest::currentTestFailed()) return;
        auto tone = makeTone();
        verifyPlayed(*tone, frequency, durationMs);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(m_bells.load(), 0);
        QVERIFY2(m_log->lines().isEmpty(), qPrintable(m_log->lines().join(u'\n')));
    }

    // The window's alarm: a tone every half second, each over a new connection.
    void everyAlarmTickIsHeard() {
        startServerAndRecorder();
        if (QTest::currentTestFailed()) return;
        auto tone = makeTone();
        constexpr int Ticks = 4;
        for (int i = 0; i < Ticks; ++i) {
            if (i > 0) QTest::qWait(500);
            const qint64 took = timedPlay(*tone, 1000, 165);
            QVERIFY2(took < PlayReturnsWithinMs,
                     qPrintable(QStringLiteral("play() took %1 ms").arg(took)));
        }
        const auto bursts = waitForTones(*m_recorder, Ticks);
        QVERIFY2(
            bursts.size() == Ticks,
            qPrintable(
                QStringLiteral("expected %1 tones, heard %2").arg(Ticks).arg(describe(bursts))));
        for (const Burst &burst : bursts) {
            verifyHeardTone(*m_recorder, burst, 1000, 165);
            if (QTest::currentTestFailed()) return;
        }
        QStringList gaps;
        for (std::size_t i = 1; i < bursts.size(); ++i)
            gaps << QString::number(toMs(bursts[i].begin - bursts[i - 1].begin), 'f', 1);
        qInfo("tone onsets %s ms apart (asked for 500)", qPrintable(gaps.join(u' ')));
        QCOMPARE(m_bells.load(), 0);
    }

    // Ticks that arrive while a tone still plays are not all played one after the other.
    void ticksDuringAToneDoNotPileUp() {
        startServerAndRecorder();
        if (QTest::currentTestFailed()) return;
        auto tone = makeTone();
        tone->play(1000, 1500);
        QVERIFY2(QTest::qWaitFor([&] { return !heardTones(*m_recorder).empty(); }, 20000),
                 "the first tone was never heard");
        for (int i = 0; i < 20; ++i) tone->play(1000, 165);
        const auto bursts = waitForTones(*m_recorder, 2, 1000);
        QVERIFY2(bursts.size() == 2,
                 qPrintable(QStringLiteral("expected the long tone and one more, heard %1")
                                .arg(describe(bursts))));
        verifyHeardTone(*m_recorder, bursts[0], 1000, 1500);
        if (QTest::currentTestFailed()) return;
        verifyHeardTone(*m_recorder, bursts[1], 1000, 165);
    }

    void withoutServerRingsTheBellOnce() {
        // No server at all: the address names a socket nobody listens on.
        m_server->useFromThisProcess(QStringLiteral("unix:") + QDir::tempPath() +
                                     QStringLiteral("/corvana-no-such-server/native"));
        auto tone = makeTone();
        for (int tick = 1; tick <= 5; ++tick) {
            const qint64 took = timedPlay(*tone, 1000, 165);
            QVERIFY2(took < PlayReturnsWithinMs,
                     qPrintable(QStringLiteral("play() took %1 ms").arg(took)));
            QTRY_COMPARE_WITH_TIMEOUT(m_bells.load(), tick, 10000);
        }
        // One line when the server goes missing, none at the following ticks.
        QCOMPARE(m_log->lines().size(), 1);
    }

    void serverBackAfterAnOutage_data() {
        QTest::addColumn<bool>("crash");
        QTest::addColumn<bool>("duringTone");
        QTest::addColumn<int>("ticksWhileDown");
        QTest::newRow("crash between tones, restarted at once") << true << false << 1;
        QTest::newRow("crash in the middle of a tone") << true << true << 2;
        // Long enough that Qt's own backend would have given up for good.
        QTest::newRow("clean exit, 4 s of ticks before the restart") << false << false << 8;
    }

    void serverBackAfterAnOutage() {
        QFETCH(bool, crash);
        QFETCH(bool, duringTone);
        QFETCH(int, ticksWhileDown);
        startServerAndRecorder();
        if (QTest::currentTestFailed()) return;
        auto tone = makeTone();
        if (duringTone) {
            tone->play(1000, 5000);
            QVERIFY2(QTest::qWaitFor([&] { return !heardTones(*m_recorder).empty(); }, 20000),
                     "the long tone was never heard");
        } else {
            verifyPlayed(*tone, 1000, 165);
            if (QTest::currentTestFailed()) return;
        }

        m_recorder.reset();
        if (crash)
            m_server->crash();
        else
            m_server->stop();
        if (duringTone) {
            // The cut-off tone counts as one that could not be played.
            QTRY_COMPARE_WITH_TIMEOUT(m_bells.load(), 1, 10000);
            m_bells = 0;
        }
        for (int tick = 1; tick <= ticksWhileDown; ++tick) {
            if (tick > 1) QTest::qWait(500);
            const qint64 took = timedPlay(*tone, 1000, 165);
            QVERIFY2(took < PlayReturnsWithinMs,
                     qPrintable(QStringLiteral("play() took %1 ms").arg(took)));
            QTRY_COMPARE_WITH_TIMEOUT(m_bells.load(), tick, 10000);
        }

        startServerAndRecorder();
        if (QTest::currentTestFailed()) return;
        verifyPlayed(*tone, 1000, 165);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(m_bells.load(), ticksWhileDown);
        // One line for the outage, one for the return.
        QCOMPARE(m_log->lines().size(), 2);
    }

    void destructionDoesNotWait_data() {
        QTest::addColumn<bool>("frozenServer");
        QTest::newRow("during a long tone") << false;
        QTest::newRow("server holds the socket but never answers") << true;
    }

    void destructionDoesNotWait() {
        QFETCH(bool, frozenServer);
        startServerAndRecorder();
        if (QTest::currentTestFailed()) return;
        auto tone = makeTone();
        if (frozenServer) {
            m_recorder.reset();
            m_server->freeze();
            // The connection attempt gives up and rings the bell instead...
            QVERIFY(timedPlay(*tone, 1000, 165) < PlayReturnsWithinMs);
            QTRY_COMPARE_WITH_TIMEOUT(m_bells.load(), 1, 10000);
            // ...and the next one is cut short.
            QVERIFY(timedPlay(*tone, 1000, 165) < PlayReturnsWithinMs);
            QTest::qWait(100);
        } else {
            tone->play(1000, 10000);
            QVERIFY2(QTest::qWaitFor([&] { return !heardTones(*m_recorder).empty(); }, 20000),
                     "the tone was never heard");
        }
        QElapsedTimer timer;
        timer.start();
        tone.reset();
        const qint64 took = timer.elapsed();
        QVERIFY2(took < DestructionWithinMs,
                 qPrintable(QStringLiteral("destruction took %1 ms").arg(took)));
        qInfo("destruction took %lld ms", took);
    }
};

QTEST_GUILESS_MAIN(TestPulseAlarmTone)
#include "tst_pulsealarmtone.moc"
