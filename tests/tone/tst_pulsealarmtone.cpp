// SPDX-License-Identifier: MIT
// The PulseAudio backend against a real, private server: the tone arrives from the server's
// sample cache over one connection, play() never waits, and a server that is missing, dies,
// restarts or hangs only ever costs the bell.
#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <memory>

#include "messagelog.h"
#include "pulsealarmtone.h"
#include "toneexpectations.h"

using namespace corvana;
using namespace corvana::qt;
using namespace corvana::testing;

namespace {

// The worker gives a silent server two seconds; destruction must not wait for them.
constexpr qint64 DestructionWithinMs = 1000;
// The window's alarm tick.
constexpr int TickMs = 500;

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

    // Alarm ticks: each plays the alarm's tone and must be heard as such.
    void verifyTicksHeard(AlarmTone &tone, int ticks, double lengthToleranceMs = 3.0) {
        const std::size_t before = heardTones(*m_recorder).size();
        for (int tick = 0; tick < ticks; ++tick) {
            if (tick > 0) QTest::qWait(TickMs);
            playPromptly(tone, 1000, 165);
            if (QTest::currentTestFailed()) return;
        }
        verifyTonesHeard(*m_recorder, before + ticks, before, 1000, 165, lengthToleranceMs);
    }

    // Ticks without a server to play them: the bell rings for each.
    void verifyTicksRingTheBell(AlarmTone &tone, int ticks) {
        const int before = m_bells;
        for (int tick = 1; tick <= ticks; ++tick) {
            if (tick > 1) QTest::qWait(TickMs);
            playPromptly(tone, 1000, 165);
            if (QTest::currentTestFailed()) return;
            QTRY_COMPARE_WITH_TIMEOUT(m_bells.load(), before + tick, 10000);
        }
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
        startRecorded(*m_server, m_recorder);
        if (QTest::currentTestFailed()) return;
        auto tone = makeTone();
        playPromptly(*tone, frequency, durationMs);
        if (QTest::currentTestFailed()) return;
        verifyTonesHeard(*m_recorder, 1, 0, frequency, durationMs);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(m_bells.load(), 0);
        QVERIFY2(m_log->lines().isEmpty(), qPrintable(m_log->lines().join(u'\n')));
    }

    // The window's alarm: a tone every half second, all over one connection, the tone uploaded
    // into the server's cache once.
    void everyAlarmTickIsHeard() {
        startRecorded(*m_server, m_recorder);
        if (QTest::currentTestFailed()) return;
        auto tone = makeTone();
        verifyTicksHeard(*tone, 4);
        if (QTest::currentTestFailed()) return;
        const auto bursts = heardTones(*m_recorder);
        QStringList gaps;
        for (std::size_t i = 1; i < bursts.size(); ++i)
            gaps << QString::number(toMs(bursts[i].begin - bursts[i - 1].begin), 'f', 1);
        qInfo("tone onsets %s ms apart (asked for %d)", qPrintable(gaps.join(u' ')), TickMs);
        QCOMPARE(m_bells.load(), 0);
        QCOMPARE(m_server->clientNames().count(QStringLiteral("Corvana Timer")), 1);
        QCOMPARE(m_server->sampleNames(),
                 QStringList{QStringLiteral("corvana-timer-1000hz-165ms")});
    }

    // A second alarm half a minute or more after the first: the first alarm's last answer has
    // lain unread all that time, which libpulse by then calls a time-out. The server is fine and
    // the next alarm sounds as the first did: no bell, no warning, on the same connection.
    void alarmAfterAPauseIsHeard() {
        startRecorded(*m_server, m_recorder);
        if (QTest::currentTestFailed()) return;
        auto tone = makeTone();
        verifyTicksHeard(*tone, 2);
        if (QTest::currentTestFailed()) return;
        // libpulse's time-out for an answer is 30 s; the pause is the case, not a wait for it.
        QTest::qWait(31000);
        verifyTicksHeard(*tone, 2);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(m_bells.load(), 0);
        QVERIFY2(m_log->lines().isEmpty(), qPrintable(m_log->lines().join(u'\n')));
        QCOMPARE(m_server->clientNames().count(QStringLiteral("Corvana Timer")), 1);
    }

    // Most desktops now run PipeWire's stand-in for PulseAudio, which plays cached samples in
    // its own way: in whole periods of its graph, cutting off what is left over (up to 40 ms),
    // and a millisecond or two short at the ends even then.
    void alarmThroughPipeWire() {
        if (!SoundServer::isInstalled(SoundServer::Kind::PipeWire))
            QSKIP("PipeWire's PulseAudio server is not installed (scripts/deps.sh tone)");
        m_server = std::make_unique<SoundServer>(SoundServer::Kind::PipeWire);
        m_server->useFromThisProcess();
        startRecorded(*m_server, m_recorder);
        if (QTest::currentTestFailed()) return;
        auto tone = makeTone();
        verifyTicksHeard(*tone, 3, 8.0);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(m_bells.load(), 0);
    }

    // Ticks that arrive while a tone still plays are neither mixed into it nor all played one
    // after the other: only the newest follows.
    void ticksDuringAToneDoNotPileUp() {
        startRecorded(*m_server, m_recorder);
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

    // A tick that came late is followed closely by the next, on time: the next must not start
    // the moment the late one ends, which would be heard as one tone twice as long.
    void aLateTickIsHeardApartFromTheNext() {
        startRecorded(*m_server, m_recorder);
        if (QTest::currentTestFailed()) return;
        auto tone = makeTone();
        verifyTicksHeard(*tone, 1);
        if (QTest::currentTestFailed()) return;
        QTest::qWait(TickMs);
        playPromptly(*tone, 1000, 165);
        if (QTest::currentTestFailed()) return;
        QTest::qWait(80);
        playPromptly(*tone, 1000, 165);
        if (QTest::currentTestFailed()) return;
        const auto bursts = verifyTonesHeard(*m_recorder, 3, 1, 1000, 165);
        if (QTest::currentTestFailed()) return;
        // Apart by more than the ramps between two tones played back to back.
        const double gapMs = toMs(bursts[2].begin - bursts[1].end);
        QVERIFY2(gapMs >= 50.0, qPrintable(QStringLiteral("expected the two tones apart, heard "
                                                          "%1 ms between them in %2")
                                               .arg(gapMs, 0, 'f', 1)
                                               .arg(describe(bursts))));
    }

    void withoutServerRingsTheBell() {
        m_server->useFromThisProcess(absentServerAddress());
        auto tone = makeTone();
        verifyTicksRingTheBell(*tone, 5);
        if (QTest::currentTestFailed()) return;
        // One line when the server goes missing, none at the following ticks.
        QCOMPARE(m_log->lines().size(), 1);
    }

    void serverBackAfterAnOutage_data() {
        QTest::addColumn<bool>("crash");
        QTest::addColumn<int>("ticksWhileDown");
        // The connection the tone holds leads nowhere, and the new server has no sample.
        QTest::newRow("crash and restart between two ticks") << true << 0;
        QTest::newRow("crash, one tick without a server") << true << 1;
        // Long enough that Qt's own backend would have given up for good.
        QTest::newRow("clean exit, 4 s of ticks before the restart") << false << 8;
    }

    void serverBackAfterAnOutage() {
        QFETCH(bool, crash);
        QFETCH(int, ticksWhileDown);
        startRecorded(*m_server, m_recorder);
        if (QTest::currentTestFailed()) return;
        auto tone = makeTone();
        verifyTicksHeard(*tone, 2);
        if (QTest::currentTestFailed()) return;

        m_recorder.reset();
        if (crash)
            m_server->crash();
        else
            m_server->stop();
        verifyTicksRingTheBell(*tone, ticksWhileDown);
        if (QTest::currentTestFailed()) return;

        startRecorded(*m_server, m_recorder);
        if (QTest::currentTestFailed()) return;
        verifyTicksHeard(*tone, 2);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(m_bells.load(), ticksWhileDown);
        // One line for the outage and one for the return, once the server has played a tone.
        QCOMPARE(m_log->lines().size(), ticksWhileDown > 0 ? 2 : 0);
    }

    // A server that holds the connection but answers nothing: the ticks ring the bell and no
    // requests queue up behind the silence. When the server answers again the tone comes back;
    // late come at most the tone it took just before it froze and the newest of the rest.
    void frozenServerNeitherBlocksNorPilesUp() {
        startRecorded(*m_server, m_recorder);
        if (QTest::currentTestFailed()) return;
        auto tone = makeTone();
        verifyTicksHeard(*tone, 1);
        if (QTest::currentTestFailed()) return;

        m_server->freeze();
        // Past the two seconds after which the tone gives the connection up.
        for (int tick = 1; tick <= 8; ++tick) {
            QTest::qWait(TickMs);
            playPromptly(*tone, 1000, 165);
            if (QTest::currentTestFailed()) return;
        }
        QVERIFY2(m_bells >= 3, qPrintable(QStringLiteral("expected the bell in place of the tone, "
                                                         "it rang %1 time(s)")
                                              .arg(m_bells.load())));
        m_server->thaw();

        QTest::qWait(TickMs);
        const std::size_t late = heardTones(*m_recorder).size() - 1;
        QVERIFY2(late <= 2, qPrintable(QStringLiteral("expected at most two late tones, heard %1")
                                           .arg(describe(heardTones(*m_recorder)))));
        verifyTicksHeard(*tone, 3);
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE(m_log->lines().size(), 2);
    }

    void destructionDoesNotWait_data() {
        QTest::addColumn<bool>("frozenServer");
        QTest::newRow("during a long tone") << false;
        QTest::newRow("server holds the socket but never answers") << true;
    }

    void destructionDoesNotWait() {
        QFETCH(bool, frozenServer);
        startRecorded(*m_server, m_recorder);
        if (QTest::currentTestFailed()) return;
        auto tone = makeTone();
        if (frozenServer) {
            m_recorder.reset();
            m_server->freeze();
            // The connection attempt gives up and rings the bell instead...
            playPromptly(*tone, 1000, 165);
            QTRY_COMPARE_WITH_TIMEOUT(m_bells.load(), 1, 10000);
            // ...and the next one is cut short.
            playPromptly(*tone, 1000, 165);
            QTest::qWait(100);
        } else {
            const auto heard = [&] { return !heardTones(*m_recorder).empty(); };
            tone->play(1000, 10000);
            // Uploading ten seconds of tone can take longer on a busy machine
            // than a tone may start late, and a late tone is left out; asked
            // for again, it plays from the server's cache.
            if (!QTest::qWaitFor(heard, 3000)) tone->play(1000, 10000);
            QVERIFY2(QTest::qWaitFor(heard, 20000), "the tone was never heard");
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
