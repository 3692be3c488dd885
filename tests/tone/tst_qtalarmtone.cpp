// SPDX-License-Identifier: MIT
// The Qt Multimedia backend: the tone in whatever format the device takes, played into a
// private server's null sink without holding up the GUI thread, and the bell with no device.
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <memory>

#include "monitorrecorder.h"
#include "qtalarmtone.h"
#include "soundserver.h"
#include "toneexpectations.h"

using namespace corvana;
using namespace corvana::testing;

namespace {

constexpr qint64 PlayReturnsWithinMs = 50;

// Qt Multimedia connects to the sound server once per process, at first use: the two cases
// that need a different server each need a process of their own.
bool s_multimediaUsed = false;

qint64 timedPlay(AlarmTone &tone, unsigned frequency, unsigned durationMs) {
    QElapsedTimer timer;
    timer.start();
    tone.play(frequency, durationMs);
    return timer.elapsed();
}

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
};

QTEST_MAIN(TestQtAlarmTone)
#include "tst_qtalarmtone.moc"
