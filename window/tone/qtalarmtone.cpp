// SPDX-License-Identifier: MIT
#include "qtalarmtone.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <utility>

#include "tonegenerator.h"
#include "tonelog.h"

namespace corvana {

namespace {

// Renders a mono 16-bit tone into the sample layout an output device takes and plays it through
// one QAudioSink at a time. play() settles the format, gets the bytes from renderTone() and starts
// the sink; a later state change or the destructor leads to finish(), which clears m_sink so that
// another tone can start. The bell stands in when there is no device or no samples.
template <typename Sample, typename Convert>
QByteArray interleave(const std::vector<std::int16_t> &mono, int channels, Convert convert) {
    // Left uninitialized because the loop writes every byte: 100 mono samples as stereo floats
    // take 100 * 2 * 4 = 800.
    QByteArray out(static_cast<qsizetype>(mono.size() * channels * sizeof(Sample)),
                   Qt::Uninitialized);
    auto *dst = reinterpret_cast<Sample *>(out.data());
    for (const std::int16_t s : mono) {
        const Sample value = convert(s);
        for (int c = 0; c < channels; ++c) *dst++ = value;
    }
    return out;
}

}  // namespace

QByteArray renderTone(unsigned frequencyHz, unsigned durationMs, const QAudioFormat &format) {
    if (format.sampleRate() <= 0 || format.channelCount() <= 0) return {};
    const auto mono =
        generateTone(frequencyHz, durationMs, static_cast<unsigned>(format.sampleRate()));
    const int channels = format.channelCount();
    switch (format.sampleFormat()) {
        case QAudioFormat::UInt8:
            // Keeps the high byte and moves silence to 128: -32768 gives -128 + 128 = 0, 32767
            // gives 127 + 128 = 255.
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

QtAlarmTone::~QtAlarmTone() { finish(); }

void QtAlarmTone::play(unsigned frequencyHz, unsigned durationMs) {
    // A tone asked for while another still holds the sink is dropped, not queued.
    if (m_sink) return;

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        qCDebug(lcTone, "No audio output device; using the system bell");
        if (m_bell) m_bell();
        return;
    }
    QAudioFormat format;
    format.setSampleRate(ToneSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // Shared-mode outputs on some platforms take only their mixing format.
    if (!device.isFormatSupported(format)) format = device.preferredFormat();
    const QByteArray pcm = renderTone(frequencyHz, durationMs, format);
    if (pcm.isEmpty()) {
        if (m_bell) m_bell();
        return;
    }

    m_sink = new QAudioSink(device, format, this);
    // The sink owns the buffer, so the samples live until the sink is deleted.
    auto *source = new QBuffer(m_sink);
    source->setData(pcm);
    source->open(QIODevice::ReadOnly);
    connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // Idle: the buffer ran dry, the tone is out. Stopped: the device went away or failed.
        qInfo("state %d buffer %lld processed %lld", int(state), (long long)m_sink->bufferSize(), (long long)m_sink->processedUSecs());
        if (state == QAudio::IdleState || state == QAudio::StoppedState) finish();
    });
    m_sink->start(source);
    // start() can run the handler above before it returns, and finish() then leaves m_sink null.
    if (m_sink && m_sink->error() != QAudio::NoError) {
        qCDebug(lcTone, "The audio output refused the tone; using the system bell");
        finish();
        if (m_bell) m_bell();
    }
}

void QtAlarmTone::finish() {
    if (!m_sink) return;
    // m_sink is cleared and the signals cut before stop(), whose state change would otherwise call
    // finish() again. Deletion is deferred because this can run inside the sink's own signal.
    QAudioSink *sink = std::exchange(m_sink, nullptr);
    sink->disconnect(this);
    sink->stop();
    sink->deleteLater();
}

}  // namespace corvana
