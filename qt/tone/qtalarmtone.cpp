// SPDX-License-Identifier: MIT
#include "qtalarmtone.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QTimer>
#include <functional>
#include <utility>

#include "tonegenerator.h"
#include "tonelog.h"

namespace corvana::qt {

namespace {

template <typename Sample, typename Convert>
QByteArray interleave(const std::vector<std::int16_t> &mono, int channels, Convert convert) {
    QByteArray out(static_cast<qsizetype>(mono.size() * channels * sizeof(Sample)),
                   Qt::Uninitialized);
    auto *dst = reinterpret_cast<Sample *>(out.data());
    for (const std::int16_t s : mono) {
        const Sample value = convert(s);
        for (int c = 0; c < channels; ++c) *dst++ = value;
    }
    return out;
}

constexpr int MaxPlaying = 2;

// One tone on its own sink, which deletes itself once the tone has been heard to the end.
class Playback : public QObject {
public:
    Playback(const QAudioDevice &device, const QAudioFormat &format, QByteArray pcm,
             std::function<void()> onDone, QObject *parent)
        : QObject(parent),
          m_onDone(std::move(onDone)),
          m_toneUs(format.durationForBytes(qint32(pcm.size()))),
          m_sink(device, format) {
        m_source.setData(std::move(pcm));
        m_source.open(QIODevice::ReadOnly);
        m_poll.setInterval(20);
        connect(&m_poll, &QTimer::timeout, this, &Playback::checkPlayedOut);
        connect(&m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState) {
                end();
            } else if (state == QAudio::IdleState) {
                // The source ran dry, but the sink's buffer still holds the end of the tone:
                // stopping now would cut it off. Wait until it is played, within reason.
                m_tailDeadline.setRemainingTime(
                    (m_sink.format().durationForBytes(qint32(m_sink.bufferSize())) / 1000) + 1000);
                m_poll.start();
                checkPlayedOut();
            }
        });
    }

    ~Playback() override { m_sink.disconnect(this); }

    // False if the sink refused the tone; the Playback is gone by then.
    bool start() {
        m_sink.start(&m_source);
        if (m_sink.error() == QAudio::NoError) return true;
        end();
        return false;
    }

private:
    // The count of what has been played may run ahead of the speaker or stall, which the
    // deadline covers.
    void checkPlayedOut() {
        if (m_sink.processedUSecs() >= m_toneUs || m_tailDeadline.hasExpired()) end();
    }

    void end() {
        if (m_ended) return;
        m_ended = true;
        m_poll.stop();
        m_sink.disconnect(this);
        m_sink.stop();
        m_onDone();
        deleteLater();
    }

    const std::function<void()> m_onDone;
    const qint64 m_toneUs;
    QBuffer m_source;  // declared before the sink, so it outlives it
    QAudioSink m_sink;
    QTimer m_poll;
    QDeadlineTimer m_tailDeadline;
    bool m_ended = false;
};

}  // namespace

QByteArray renderTone(unsigned frequencyHz, unsigned durationMs, const QAudioFormat &format) {
    if (format.sampleRate() <= 0 || format.channelCount() <= 0) return {};
    const auto mono =
        generateTone(frequencyHz, durationMs, static_cast<unsigned>(format.sampleRate()));
    const int channels = format.channelCount();
    switch (format.sampleFormat()) {
        case QAudioFormat::UInt8:
            return interleave<quint8>(mono, channels,
                                      [](std::int16_t s) { return quint8((s >> 8) + 128); });
        case QAudioFormat::Int16:
            return interleave<qint16>(mono, channels, [](std::int16_t s) { return qint16(s); });
        case QAudioFormat::Int32:
            return interleave<qint32>(mono, channels,
                                      [](std::int16_t s) { return qint32(s) << 16; });
        case QAudioFormat::Float:
            return interleave<float>(mono, channels, [](std::int16_t s) { return s / 32768.0f; });
        case QAudioFormat::Unknown:
        case QAudioFormat::NSampleFormats:
            break;
    }
    return {};
}

QtAlarmTone::QtAlarmTone(Bell bell, QObject *parent) : QObject(parent), m_bell(std::move(bell)) {}

void QtAlarmTone::play(unsigned frequencyHz, unsigned durationMs) {
    if (m_playing >= MaxPlaying) return;
    const auto ringBell = [this](const char *why) {
        qCDebug(lcTone, "%s; using the system bell", why);
        if (m_bell) m_bell();
    };

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return ringBell("No audio output device");
    QAudioFormat format;
    format.setSampleRate(ToneSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // Shared-mode outputs on some platforms take only their mixing format.
    if (!device.isFormatSupported(format)) format = device.preferredFormat();
    QByteArray pcm = renderTone(frequencyHz, durationMs, format);
    if (pcm.isEmpty()) return ringBell("The audio output's format is unknown");

    ++m_playing;
    auto *playback = new Playback(
        device, format, std::move(pcm), [this] { --m_playing; }, this);
    if (!playback->start()) ringBell("The audio output refused the tone");
}

}  // namespace corvana::qt
