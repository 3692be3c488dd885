// SPDX-License-Identifier: MIT
#include "qtalarmtone.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

#include "tonegenerator.h"
#include "tonelog.h"

namespace corvana {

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
// A healthy server sets a stream up in milliseconds. A worker that has not got to a tone in this
// long is waiting on one that does not answer, maybe for good.
constexpr qint64 StuckAfterMs = 2000;
// How long the tone's destructor gives the worker to finish before leaving it behind.
constexpr unsigned long StopWithinMs = 2000;

// Tone threads that have not ended yet, whether their tone is still there or not.
std::atomic<int> s_runningThreads{0};

// Qt Multimedia frees its PulseAudio main loop at exit, and libpulse aborts the process when a
// thread still waits on that loop, as a worker stuck in QAudioSink::start() does: Qt 6.4 waits
// there until the stream is ready, which a stream that timed out never is. Ending the process
// before that teardown (this runs first, being registered after it) turns the crash into the
// exit it was about to be. Only glibc passes the exit status on.
void endBeforeAudioTeardown() {
#ifdef __GLIBC__
    static std::once_flag registered;
    std::call_once(registered, [] {
        ::on_exit(
            [](int status, void *) {
                if (s_runningThreads.load() == 0) return;
                std::fflush(nullptr);
                std::_Exit(status);
            },
            nullptr);
    });
#endif
}

// One tone on its own sink, which deletes itself once the tone has been heard to the end.
class Playback : public QObject {
public:
    Playback(const QAudioDevice &device, const QAudioFormat &format, QByteArray pcm,
             QObject *parent)
        : QObject(parent),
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

    std::function<void()> onDone;

    // False if the sink refused the tone; the Playback is gone by then.
    bool start() {
        m_sink.start(&m_source);
        if (m_sink.error() == QAudio::NoError) return true;
        end();
        return false;
    }

private:
    // Qt's PulseAudio sink counts what the server has played; elsewhere the count may run
    // ahead or stall, which the deadline covers.
    void checkPlayedOut() {
        if (m_sink.processedUSecs() >= m_toneUs || m_tailDeadline.hasExpired()) end();
    }

    void end() {
        if (m_ended) return;
        m_ended = true;
        m_poll.stop();
        m_sink.disconnect(this);
        m_sink.stop();
        if (onDone) onDone();
        deleteLater();
    }

    const qint64 m_toneUs;
    QBuffer m_source;  // declared before the sink, so it outlives it
    QAudioSink m_sink;
    QTimer m_poll;
    QDeadlineTimer m_tailDeadline;
    bool m_ended = false;
};

}  // namespace

// Owns the sinks and does all the talking to Qt Multimedia, on the tone's thread. Only the
// request, the bell and the way back to the tone cross threads, under m_mutex, which is never
// held across a call into Qt's audio code.
class QtToneWorker : public QObject {
public:
    QtToneWorker(QtAlarmTone *tone, Bell bell) : m_tone(tone), m_bell(std::move(bell)) {}

    // Any thread. False, with nothing queued, if the worker is stuck.
    bool request(unsigned frequencyHz, unsigned durationMs) {
        QMutexLocker lock(&m_mutex);
        if (m_unanswered.isValid() && m_unanswered.hasExpired(StuckAfterMs)) {
            // The bell stands in for this tick, so nothing is left to ring when the server
            // comes back.
            m_pending.reset();
            return false;
        }
        m_pending = Request{frequencyHz, durationMs};
        if (!m_unanswered.isValid()) {
            m_unanswered.start();
            QMetaObject::invokeMethod(
                this, [this] { playPending(); }, Qt::QueuedConnection);
        }
        return true;
    }

    // As the tone goes: from here on the worker starts nothing and reaches nothing of it.
    void detach() {
        QMutexLocker lock(&m_mutex);
        m_tone = nullptr;
        m_pending.reset();
    }

private:
    struct Request {
        unsigned frequencyHz;
        unsigned durationMs;
    };

    void playPending() {
        for (;;) {
            Request request;
            {
                QMutexLocker lock(&m_mutex);
                if (!m_pending || !m_tone) {
                    m_unanswered.invalidate();
                    return;
                }
                request = *m_pending;
                m_pending.reset();
                m_unanswered.start();
            }
            playNow(request);
        }
    }

    void playNow(const Request &request) {
        if (m_playing >= MaxPlaying) return;

        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            qCDebug(lcTone, "No audio output device; using the system bell");
            ringBell();
            return;
        }
        QAudioFormat format;
        format.setSampleRate(ToneSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        // Shared-mode outputs on some platforms take only their mixing format.
        if (!device.isFormatSupported(format)) format = device.preferredFormat();
        QByteArray pcm = renderTone(request.frequencyHz, request.durationMs, format);
        if (pcm.isEmpty()) {
            ringBell();
            return;
        }

        auto *playback = new Playback(device, format, std::move(pcm), this);
        ++m_playing;
        playback->onDone = [this] { --m_playing; };
        if (!playback->start()) {
            qCDebug(lcTone, "The audio output refused the tone; using the system bell");
            ringBell();
        }
    }

    // The bell is rung on the GUI thread, and not at all once the tone is gone: a bell queued
    // for it goes with it.
    void ringBell() {
        QMutexLocker lock(&m_mutex);
        if (!m_tone || !m_bell) return;
        QMetaObject::invokeMethod(
            m_tone, [bell = m_bell] { bell(); }, Qt::QueuedConnection);
    }

    QMutex m_mutex;
    QtAlarmTone *m_tone;               // guarded by m_mutex
    std::optional<Request> m_pending;  // guarded by m_mutex
    QElapsedTimer m_unanswered;        // guarded by m_mutex; since a request went unserved
    const Bell m_bell;
    int m_playing = 0;  // worker thread only
};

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

QtAlarmTone::QtAlarmTone(Bell bell, QObject *parent)
    : QObject(parent),
      m_bell(bell),
      m_thread(new QThread),
      m_worker(new QtToneWorker(this, std::move(bell))) {
    // Named so it can be told apart in a debugger, and found by the tests.
    m_thread->setObjectName(QStringLiteral("alarm tone"));
    m_worker->moveToThread(m_thread);
    // The sinks go in their own thread, after its event loop has ended.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Only matters for a thread left behind by the destructor; otherwise it is deleted there,
    // and the queued deletion with it.
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    // Counted down on the thread itself, so even with no event loop left to deliver it.
    ++s_runningThreads;
    connect(m_thread, &QThread::finished, [] { --s_runningThreads; });
    m_thread->start();
}

QtAlarmTone::~QtAlarmTone() {
    m_worker->detach();
    m_thread->quit();
    if (m_thread->wait(StopWithinMs)) {
        delete m_thread;
        return;
    }
    // The worker is inside Qt's audio code, waiting on the server, and deleting a QThread that
    // still runs aborts the process. Both are left to go by themselves if the server ever
    // answers (the thread's end deletes the worker, then the thread); nothing of this object is
    // used by then. In practice the process is ending anyway.
    qCWarning(lcTone, "The audio output does not answer; leaving it behind");
    endBeforeAudioTeardown();
}

void QtAlarmTone::play(unsigned frequencyHz, unsigned durationMs) {
    if (m_worker->request(frequencyHz, durationMs)) {
        if (m_stuckReported) qCInfo(lcTone, "The audio output answers again");
        m_stuckReported = false;
        return;
    }
    // One line when the output gets stuck, not one per alarm tick.
    if (!m_stuckReported)
        qCWarning(lcTone, "The audio output does not answer; using the system bell");
    m_stuckReported = true;
    if (m_bell) m_bell();
}

}  // namespace corvana
