// SPDX-License-Identifier: MIT
#include "pulsealarmtone.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "pulselibrary.h"
#include "tonegenerator.h"
#include "tonelog.h"

namespace corvana {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A server that accepts the socket but never answers must not hold the worker for long:
// a healthy one connects in a few milliseconds.
constexpr auto ConnectTimeout = 2s;
// Beyond the tone itself, how long the server may take to report it played.
constexpr auto DrainSlack = 2s;
// The longest the worker sleeps in one poll, which bounds how late it notices it should stop.
constexpr auto PollSlice = 50ms;

struct ProplistDeleter {
    const PulseLibrary *pa;
    void operator()(pa_proplist *p) const { pa->pa_proplist_free(p); }
};
using Proplist = std::unique_ptr<pa_proplist, ProplistDeleter>;

Proplist clientProperties(const PulseLibrary *pa) {
    Proplist props(pa->pa_proplist_new(), ProplistDeleter{pa});
    pa->pa_proplist_sets(props.get(), PA_PROP_APPLICATION_NAME, "Corvana Timer");
    pa->pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ID, "org.corvana.Timer");
    pa->pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ICON_NAME, "org.corvana.Timer");
    return props;
}

Proplist streamProperties(const PulseLibrary *pa) {
    Proplist props(pa->pa_proplist_new(), ProplistDeleter{pa});
    pa->pa_proplist_sets(props.get(), PA_PROP_MEDIA_NAME, "Alarm");
    // "event" lets the desktop route it with notification sounds rather than music.
    pa->pa_proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, "event");
    pa->pa_proplist_sets(props.get(), PA_PROP_EVENT_ID, "alarm-clock-elapsed");
    return props;
}

// One connection and its stream, released in the right order whichever way a tone ends.
struct Session {
    const PulseLibrary *pa;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;

    ~Session() {
        if (stream) {
            pa->pa_stream_disconnect(stream);
            pa->pa_stream_unref(stream);
        }
        if (context) {
            pa->pa_context_disconnect(context);
            pa->pa_context_unref(context);
        }
    }
};

std::string contextError(const PulseLibrary *pa, pa_context *context) {
    return pa->pa_strerror(pa->pa_context_errno(context));
}

}  // namespace

PulseAlarmTone::PulseAlarmTone(Bell bell) : m_bell(std::move(bell)), m_worker([this] { run(); }) {}

PulseAlarmTone::~PulseAlarmTone() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // A tone in progress polls in short slices; waking its loop ends it at once.
        if (m_loop) m_pa->pa_mainloop_wakeup(m_loop);
    }
    m_wake.notify_one();
    m_worker.join();
}

void PulseAlarmTone::play(unsigned frequencyHz, unsigned durationMs) {
    {
        std::lock_guard lock(m_mutex);
        m_pending = Request{frequencyHz, durationMs};
    }
    m_wake.notify_one();
}

void PulseAlarmTone::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_pending; });
        if (m_stopping) break;
        const Request request = *m_pending;
        m_pending.reset();
        lock.unlock();

        std::string error;
        const Outcome outcome = prepare(error) ? playOnce(request, error) : Outcome::Failed;
        report(outcome, error);

        lock.lock();
    }
    if (m_loop) {
        m_pa->pa_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

bool PulseAlarmTone::prepare(std::string &error) {
    if (!m_pa && !(m_pa = PulseLibrary::load(error))) return false;
    if (m_loop) return true;
    pa_mainloop *loop = m_pa->pa_mainloop_new();
    if (!loop) {
        error = "cannot make a PulseAudio main loop";
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_loop = loop;
    return true;
}

void PulseAlarmTone::report(Outcome outcome, const std::string &error) {
    switch (outcome) {
        case Outcome::Played:
            if (m_serverLost)
                qCInfo(lcTone, "The sound server is back; playing the alarm tone again");
            m_serverLost = false;
            break;
        case Outcome::Failed:
            // One line when the server goes away, not one per alarm tick.
            if (!m_serverLost)
                qCWarning(lcTone, "Cannot play the alarm tone (%s); using the system bell",
                          error.c_str());
            m_serverLost = true;
            if (m_bell) m_bell();
            break;
        case Outcome::Cancelled:
            break;
    }
}

PulseAlarmTone::Outcome PulseAlarmTone::playOnce(const Request &request, std::string &error) {
    const PulseLibrary *pa = m_pa;
    const std::vector<std::int16_t> samples =
        generateTone(request.frequencyHz, request.durationMs, ToneSampleRate);
    if (samples.empty()) return Outcome::Played;
    const std::size_t bytes = samples.size() * sizeof(std::int16_t);

    // Runs the loop until done() holds; false on stop, timeout or a failed loop.
    const auto waitFor = [this, pa](Clock::time_point deadline, auto done) {
        while (!done()) {
            if (m_stopping) return false;
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) return false;
            const auto slice = std::chrono::duration_cast<std::chrono::microseconds>(
                std::min<Clock::duration>(left, PollSlice));
            if (pa->pa_mainloop_prepare(m_loop, static_cast<int>(slice.count())) < 0 ||
                pa->pa_mainloop_poll(m_loop) < 0 || pa->pa_mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    };
    const auto stoppedOr = [this](Outcome failure) {
        return m_stopping ? Outcome::Cancelled : failure;
    };

    Session session{pa};
    const Proplist clientProps = clientProperties(pa);
    session.context = pa->pa_context_new_with_proplist(pa->pa_mainloop_get_api(m_loop),
                                                       "Corvana Timer", clientProps.get());
    if (!session.context) {
        error = "cannot create a sound server context";
        return Outcome::Failed;
    }
    // Starting a server is the session's job (socket activation); trying to spawn one at every
    // tick while it is missing would only slow the bell down.
    if (pa->pa_context_connect(session.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        error = contextError(pa, session.context);
        return Outcome::Failed;
    }

    const auto started = Clock::now();
    const auto connectDeadline = started + ConnectTimeout;
    pa_context_state_t contextState = PA_CONTEXT_UNCONNECTED;
    const bool contextSettled = waitFor(connectDeadline, [&] {
        contextState = pa->pa_context_get_state(session.context);
        return contextState == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(contextState);
    });
    if (!contextSettled || contextState != PA_CONTEXT_READY) {
        error =
            contextSettled ? contextError(pa, session.context) : "the sound server does not answer";
        return stoppedOr(Outcome::Failed);
    }

    const pa_sample_spec sampleFormat{PA_SAMPLE_S16NE, ToneSampleRate, 1};
    const Proplist streamProps = streamProperties(pa);
    session.stream = pa->pa_stream_new_with_proplist(session.context, "Alarm", &sampleFormat,
                                                     nullptr, streamProps.get());
    if (!session.stream) {
        error = contextError(pa, session.context);
        return Outcome::Failed;
    }
    // The whole tone fits the target buffer and playback waits until it is all there, so a busy
    // machine cannot break it up with underruns.
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(bytes);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    if (pa->pa_stream_connect_playback(session.stream, nullptr, &attr, PA_STREAM_NOFLAGS, nullptr,
                                       nullptr) < 0) {
        error = contextError(pa, session.context);
        return Outcome::Failed;
    }

    pa_stream_state_t streamState = PA_STREAM_UNCONNECTED;
    const bool streamSettled = waitFor(connectDeadline, [&] {
        streamState = pa->pa_stream_get_state(session.stream);
        return streamState == PA_STREAM_READY || !PA_STREAM_IS_GOOD(streamState);
    });
    if (!streamSettled || streamState != PA_STREAM_READY) {
        error =
            streamSettled ? contextError(pa, session.context) : "the sound server does not answer";
        return stoppedOr(Outcome::Failed);
    }

    qCDebug(lcTone, "connected and stream ready in %.1f ms",
            std::chrono::duration<double, std::milli>(Clock::now() - started).count());

    const auto toneLength = std::chrono::milliseconds(request.durationMs);
    const auto playDeadline = Clock::now() + toneLength + DrainSlack;
    const auto *data = reinterpret_cast<const char *>(samples.data());
    std::size_t written = 0;
    bool broken = false;
    while (written < bytes) {
        std::size_t room = 0;
        const bool writable = waitFor(playDeadline, [&] {
            room = pa->pa_stream_writable_size(session.stream);
            broken = room == static_cast<std::size_t>(-1) ||
                     pa->pa_stream_get_state(session.stream) != PA_STREAM_READY;
            return broken || room > 0;
        });
        if (!writable || broken) {
            error =
                broken ? contextError(pa, session.context) : "the sound server stopped taking data";
            return stoppedOr(Outcome::Failed);
        }
        const std::size_t chunk = std::min(room, bytes - written);
        if (pa->pa_stream_write(session.stream, data + written, chunk, nullptr, 0,
                                PA_SEEK_RELATIVE) < 0) {
            error = contextError(pa, session.context);
            return Outcome::Failed;
        }
        written += chunk;
    }

    // Draining also starts playback of a stream still waiting for its prebuffer.
    pa_operation *drain = pa->pa_stream_drain(session.stream, nullptr, nullptr);
    if (!drain) {
        error = contextError(pa, session.context);
        return Outcome::Failed;
    }
    const bool drained = waitFor(
        playDeadline, [&] { return pa->pa_operation_get_state(drain) != PA_OPERATION_RUNNING; });
    const bool done = drained && pa->pa_operation_get_state(drain) == PA_OPERATION_DONE;
    pa->pa_operation_unref(drain);
    if (!done) {
        error = drained ? contextError(pa, session.context) : "the tone did not finish playing";
        return stoppedOr(Outcome::Failed);
    }
    return Outcome::Played;
}

}  // namespace corvana
