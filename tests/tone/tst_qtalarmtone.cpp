// SPDX-License-Identifier: MIT
// The Qt Multimedia backend: the tone in whatever format the device takes, played into a
// private server's null sink, and the bell with no device.
#include <QApplication>
#include <QTest>
#include <cstring>
#include <memory>

#include "qtalarmtone.h"
#include "toneexpectations.h"

using namespace corvana;
using namespace corvana::qt;
using namespace corvana::testing;

namespace {

// Qt Multimedia connects to the sound server once per process, at first use: each case that
// plays needs a process of its own.
bool s_multimediaUsed = false;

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

        const QByteArray pcm = corvana::qt::renderTone(1000, 165, format);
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
        QCOMPARE(corvana::qt::renderTone(1000, 165, format).size(), qsizetype(0));
    }

    // Two alarm ticks, so the second shows the first one's sink was let go properly, and each
    // tone is heard to its end.
    void playsIntoTheSink() {
        if (s_multimediaUsed) QSKIP("Qt Multimedia already chose its server in this process");
        s_multimediaUsed = true;
        SoundServer server;
        server.useFromThisProcess();
        std::unique_ptr<MonitorRecorder> recorder;
        startRecorded(server, recorder);
        if (QTest::currentTestFailed()) return;

        int bells = 0;
        QtAlarmTone tone([&bells] { ++bells; });
        for (std::size_t tick = 1; tick <= 2; ++tick) {
            if (tick > 1) QTest::qWait(500);
            tone.play(1000, 165);
            verifyTonesHeard(*recorder, tick, tick - 1, 1000, 165);
            if (QTest::currentTestFailed()) return;
        }
        QCOMPARE(bells, 0);
    }

    void noOutputDeviceRingsTheBell() {
        if (s_multimediaUsed) QSKIP("Qt Multimedia already chose its server in this process");
        s_multimediaUsed = true;
        SoundServer absent;
        absent.useFromThisProcess(absentServerAddress());
        int bells = 0;
        QtAlarmTone tone([&bells] { ++bells; });
        for (int tick = 1; tick <= 3; ++tick) {
            tone.play(1000, 165);
            QTRY_COMPARE_WITH_TIMEOUT(bells, tick, 5000);
        }
    }
};

QTEST_MAIN(TestQtAlarmTone)
#include "tst_qtalarmtone.moc"
