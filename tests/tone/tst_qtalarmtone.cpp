// SPDX-License-Identifier: MIT
// The Qt Multimedia backend: the tone in whatever format the device takes, played into a
// private server's null sink without holding up the GUI thread, the bell with no device, and a
// stuck server that never reaches the GUI thread.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <utility>

#include "monitorrecorder.h"
#include "qtalarmtone.h"
#include "soundserver.h"
#include "toneexpectations.h"

using namespace corvana;
using namespace corvana::testing;

namespace {

// play() only hands the request over; anything near this means it waited on the server.
constexpr qint64 PlayReturnsWithinMs = 100;
// The tone gives its worker two seconds to stop before leaving it behind; more means it hangs.
constexpr qint64 DestructionWithinMs = 3000;
// The GUI thread's timers may run late on a busy machine, but not by this much.
constexpr qint64 HeartbeatGapWithinMs = 250;

// Qt Multimedia connects to the sound server once per process, at first use: each case that
// plays needs a process of its own.
bool s_multimediaUsed = false;

qint64 timedPlay(AlarmTone &tone, unsigned frequency, unsigned durationMs) {
    QElapsedTimer timer;
    timer.start();
    tone.play(frequency, durationMs);
    return timer.elapsed();
}

// Makes this executable a stand-in for the application, for exitWhileTheServerIsStuck.
constexpr char ExitWhileStuckArgument[] = "--play-and-exit-while-stuck";

// The application's end with a tone left stuck in the server: one tone, a second once told
// the server is stuck, then the tone and the application go and the process exits.
int playAndExitWhileStuck() {
    {
        QtAlarmTone tone;
        tone.play(1000, 165);
        std::puts("playing");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin)) return 2;
        tone.play(1000, 165);
        // Long enough for the worker to be inside the sink's start().
        QThread::msleep(300);
    }
    return 0;
}

// The tone's worker thread is named, so a test can see whether it is still there.
int threadsNamed(const QByteArray &name) {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) ++count;
    }
    return count;
}

// Beats on the GUI thread's event loop and remembers the longest it went without one.
class Heartbeat {
public:
    Heartbeat() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longestGapMs = std::max(m_longestGapMs, m_sinceLast.restart());
            ++m_beats;
        });
        m_sinceLast.start();
        m_timer.start();
    }
    void stop() {
        m_longestGapMs = std::max(m_longestGapMs, m_sinceLast.elapsed());
        m_timer.stop();
    }
    qint64 longestGapMs() const { return m_longestGapMs; }
    int beats() const { return m_beats; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longestGapMs = 0;
    int m_beats = 0;
};

// The first channel of one frame of rendered PCM, back on the 16-bit scale.
double firstChannelAt(const QByteArray &pcm, const QAudioFormat &format, qsizetype frame) {
    const char *at = pcm.constData() + frame * format.bytesPerFrame();
    switch (format.sampleFormat()) {
        case QAudioFormat::UInt8:
            return (*reinterpret_cast<const quint8 *>(at) - 128) * 256.0;
        case QAudioFormat::Int16:
            return *reinterpret_cast<const qint16 *>(at);
        case QAudioFormat::Int32:
            return *reinterpret_cast<const qint32 *>(at) / 65536.0;
        case QAudioFormat::Float:
            return *reinterpret_cast<const float *>(at) * 32768.0;
        default:
            return 0.0;
    }
}

}  // namespace

class TestQtAlarmTone : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void renderTone_data() {
        QTest::addColumn<QAudioFormat::SampleFormat>("sampleFormat");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("tolerance");  // on the 16-bit scale
        QTest::newRow("int16 mono 48 kHz") << QAudioFormat::Int16 << 48000 << 1 << 0.0;
        QTest::newRow("int16 stereo 44.1 kHz") << QAudioFormat::Int16 << 44100 << 2 << 0.0;
        QTest::newRow("float stereo 48 kHz, shared-mode mix")
            << QAudioFormat::Float << 48000 << 2 << 0.01;
        QTest::newRow("int32 6 channels 96 kHz") << QAudioFormat::Int32 << 96000 << 6 << 0.0;
        QTest::newRow("uint8 mono 8 kHz") << QAudioFormat::UInt8 << 8000 << 1 << 256.0;
    }

    // Every channel carries the generated tone at the device's rate, converted without loss of
    // level or sign.
    void renderTone() {
        QFETCH(QAudioFormat::SampleFormat, sampleFormat);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(double, tolerance);
        QAudioFormat format;
        format.setSampleFormat(sampleFormat);
        format.setSampleRate(rate);
        format.setChannelCount(channels);

        const QByteArray pcm = corvana::renderTone(1000, 165, format);
        const auto mono = generateTone(1000, 165, unsigned(rate));
        QCOMPARE(pcm.size(), qsizetype(mono.size()) * format.bytesPerFrame());

        for (qsizetype frame = 0; frame < qsizetype(mono.size()); ++frame) {
            const char *at = pcm.constData() + frame * format.bytesPerFrame();
            for (int c = 1; c < channels; ++c) {
                if (std::memcmp(at, at + c * format.bytesPerSample(), format.bytesPerSample()))
                    QFAIL(qPrintable(QStringLiteral("channel %1 differs from channel 0 at frame %2")
                                         .arg(c)
                                         .arg(frame)));
            }
            const double value = firstChannelAt(pcm, format, frame);
            if (std::abs(value - mono[frame]) > tolerance)
                QFAIL(qPrintable(QStringLiteral("frame %1: expected %2, rendered %3")
                                     .arg(frame)
                                     .arg(mono[frame])
                                     .arg(value)));
        }
    }

    void renderToneRefusesUnknownFormat() {
        QAudioFormat format;
        format.setSampleRate(48000);
        format.setChannelCount(1);
        QCOMPARE(corvana::renderTone(1000, 165, format).size(), qsizetype(0));
    }

    void playsIntoTheSink() {
        if (s_multimediaUsed) QSKIP("Qt Multimedia already chose its server in this process");
        s_multimediaUsed = true;
        SoundServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        server.useFromThisProcess();
        MonitorRecorder recorder(server);
        QVERIFY2(recorder.start(&error), qPrintable(error));

        int bells = 0;
        QtAlarmTone tone([&bells] { ++bells; });
        // Two ticks, so the second shows the first one's sink was let go properly.
        for (std::size_t tick = 1; tick <= 2; ++tick) {
            if (tick > 1) QTest::qWait(500);
            const qint64 took = timedPlay(tone, 1000, 165);
            qInfo("play() took %lld ms", took);
            QVERIFY2(took < PlayReturnsWithinMs,
                     qPrintable(QStringLiteral("play() took %1 ms").arg(took)));
            const auto bursts = waitForTones(recorder, tick);
            QVERIFY2(bursts.size() == tick,
                     qPrintable(QStringLiteral("expected %1 tone(s), heard %2")
                                    .arg(tick)
                                    .arg(describe(bursts))));
            verifyHeardTone(recorder, bursts.back(), 1000, 165);
            if (QTest::currentTestFailed()) return;
        }
        QCOMPARE(bells, 0);
    }

    void noOutputDeviceRingsTheBell() {
        if (s_multimediaUsed) QSKIP("Qt Multimedia already chose its server in this process");
        s_multimediaUsed = true;
        SoundServer absent;
        absent.useFromThisProcess(QStringLiteral("unix:") + QDir::tempPath() +
                                  QStringLiteral("/corvana-no-such-server/native"));
        int bells = 0;
        QtAlarmTone tone([&bells] { ++bells; });
        for (int tick = 1; tick <= 3; ++tick) {
            const qint64 took = timedPlay(tone, 1000, 165);
            QVERIFY2(took < PlayReturnsWithinMs,
                     qPrintable(QStringLiteral("play() took %1 ms").arg(took)));
            QTRY_COMPARE_WITH_TIMEOUT(bells, tick, 5000);
        }
    }

    void stuckServerNeverReachesTheGuiThread_data() {
        QTest::addColumn<bool>("playedBefore");
        QTest::newRow("stuck after a tone") << true;
        QTest::newRow("stuck before the first tone") << false;
    }

    // A server that still holds its socket but answers nothing, the way a SIGSTOPped one does:
    // Qt's sink waits for it, but only on the tone's own thread.
    void stuckServerNeverReachesTheGuiThread() {
        if (s_multimediaUsed) QSKIP("Qt Multimedia already chose its server in this process");
        s_multimediaUsed = true;
        QFETCH(bool, playedBefore);
        SoundServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        server.useFromThisProcess();

        int bells = 0;
        auto tone = std::make_unique<QtAlarmTone>([&bells] { ++bells; });
        QTRY_VERIFY2(threadsNamed("alarm tone") == 1,
                     qPrintable(QStringLiteral("expected the tone's thread, found %1")
                                    .arg(threadsNamed("alarm tone"))));
        if (playedBefore) {
            const qint64 took = timedPlay(*tone, 1000, 165);
            qInfo("play() with a healthy server took %lld ms", took);
            QVERIFY2(took < PlayReturnsWithinMs,
                     qPrintable(QStringLiteral("play() took %1 ms").arg(took)));
            // Long enough for the tone to have played and its sink to be let go.
            QTest::qWait(1000);
        }

        // The alarm's ticks, for long enough that the tone gives up on the server.
        server.freeze();
        Heartbeat heartbeat;
        qint64 slowest = 0;
        for (int tick = 1; tick <= 8; ++tick) {
            if (tick > 1) QTest::qWait(500);
            const qint64 took = timedPlay(*tone, 1000, 165);
            slowest = std::max(slowest, took);
            QVERIFY2(took < PlayReturnsWithinMs,
                     qPrintable(QStringLiteral("tick %1: play() took %2 ms").arg(tick).arg(took)));
        }
        QTest::qWait(100);
        heartbeat.stop();
        qInfo(
            "play() with a stuck server took at most %lld ms; the GUI thread went at most "
            "%lld ms without a timer (%d beats); %d bell(s)",
            slowest, heartbeat.longestGapMs(), heartbeat.beats(), bells);
        QVERIFY2(heartbeat.longestGapMs() < HeartbeatGapWithinMs,
                 qPrintable(QStringLiteral("expected a timer at least every %1 ms, one waited "
                                           "%2 ms")
                                .arg(HeartbeatGapWithinMs)
                                .arg(heartbeat.longestGapMs())));
        QVERIFY2(bells > 0, "expected the bell in place of the stuck tone, it never rang");

        QElapsedTimer timer;
        timer.start();
        tone.reset();
        const qint64 took = timer.elapsed();
        qInfo("destruction with a stuck server took %lld ms", took);
        QVERIFY2(took < DestructionWithinMs,
                 qPrintable(QStringLiteral("destruction took %1 ms").arg(took)));
        const int bellsAtDestruction = bells;

        // Once the server answers again, whatever was left behind finishes and goes, without
        // touching the tone that is gone.
        server.thaw();
        QTRY_VERIFY2_WITH_TIMEOUT(
            threadsNamed("alarm tone") == 0,
            qPrintable(
                QStringLiteral("%1 tone thread(s) still running").arg(threadsNamed("alarm tone"))),
            60000);
        QTest::qWait(100);
        QCOMPARE(bells, bellsAtDestruction);
    }

    // Ticks asked for while the worker waits on the server do not pile up: when it answers, the
    // tone it was starting plays, and only the newest of the rest.
    void onlyTheNewestTickWaitsForTheServer() {
        if (s_multimediaUsed) QSKIP("Qt Multimedia already chose its server in this process");
        s_multimediaUsed = true;
        SoundServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        server.useFromThisProcess();
        MonitorRecorder recorder(server);
        QVERIFY2(recorder.start(&error), qPrintable(error));

        int bells = 0;
        QtAlarmTone tone([&bells] { ++bells; });
        tone.play(1000, 165);
        const auto before = waitForTones(recorder, 1);
        QVERIFY2(
            before.size() == 1,
            qPrintable(QStringLiteral("expected the first tone, heard %1").arg(describe(before))));
        const Burst lone = before.front();

        // Well within the time after which the bell would take over.
        server.freeze();
        for (const unsigned frequency : {1000u, 600u, 800u}) {
            tone.play(frequency, 165);
            QTest::qWait(300);
        }
        server.thaw();
        QVERIFY2(recordFor(recorder, 1500), "the recording stalled");

        // The late tone and the newest start together, so they may sound as one burst: tell
        // them apart by pitch, against the power the first tone had on its own.
        const auto bursts = heardTones(recorder);
        QVERIFY2(bursts.size() >= 2,
                 qPrintable(QStringLiteral("expected tones after the server came back, heard %1")
                                .arg(describe(bursts))));
        const std::span<const std::int16_t> all(recorder.samples());
        const auto after = all.subspan(bursts[1].begin, bursts.back().end - bursts[1].begin);
        const double alone = tonePower(all.subspan(lone.begin, lone.length()), 1000, RecordRate) *
                             double(lone.length()) / double(after.size());
        for (const auto &[frequency, wanted] :
             {std::pair{1000u, true}, {600u, false}, {800u, true}}) {
            const double share = tonePower(after, frequency, RecordRate) / alone;
            if (wanted ? share < 0.5 : share > 0.05)
                QFAIL(qPrintable(QStringLiteral("expected %1 Hz %2 after the server came back, "
                                                "heard it at %3 of a tone's power in %4")
                                     .arg(frequency)
                                     .arg(wanted ? QStringLiteral("once") : QStringLiteral("never"))
                                     .arg(share, 0, 'f', 3)
                                     .arg(describe(bursts))));
        }
        QCOMPARE(bells, 0);
    }

    // The process must still end cleanly: Qt Multimedia tears its PulseAudio engine down at
    // exit, under the thread the tone had to leave behind.
    void exitWhileTheServerIsStuck() {
        SoundServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QProcess app;
        app.setProcessEnvironment(server.environment());
        tieToThisProcess(app);
        app.start(QCoreApplication::applicationFilePath(),
                  {QString::fromLatin1(ExitWhileStuckArgument)});
        QVERIFY2(app.waitForReadyRead(20000) && app.readLine().trimmed() == "playing",
                 qPrintable(QStringLiteral("the application did not start playing: ") +
                            QString::fromLocal8Bit(app.readAllStandardError())));
        // Long enough for the first tone to be over.
        QTest::qWait(500);
        server.freeze();
        app.write("stuck\n");
        const bool ended = app.waitForFinished(20000);
        const QString said = QString::fromLocal8Bit(app.readAllStandardError()).trimmed();
        QVERIFY2(ended,
                 qPrintable(QStringLiteral("the application did not end; it said: ") + said));
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0,
                 qPrintable(QStringLiteral("expected a clean exit, got %1 %2; it said: %3")
                                .arg(app.exitStatus() == QProcess::NormalExit
                                         ? QStringLiteral("exit code")
                                         : QStringLiteral("crash, code"))
                                .arg(app.exitCode())
                                .arg(said)));
        server.thaw();
    }
};

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], ExitWhileStuckArgument) == 0) return playAndExitWhileStuck();
    TestQtAlarmTone test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qtalarmtone.moc"
