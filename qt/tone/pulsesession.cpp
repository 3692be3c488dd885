// SPDX-License-Identifier: MIT
#include "pulsesession.h"

#include <algorithm>
#include <memory>

#include "pulselibrary.h"
#include "tonegenerator.h"

namespace corvana::qt {

namespace {

using namespace std::chrono_literals;

// The longest one poll of the loop lasts, which bounds how late a wait notices it should stop
// even if the wake-up that asks for it is lost.
constexpr auto PollSlice = 50ms;
// What catching up may take at most: a handful of rounds covers every answer a tick can have
// waiting, and a bound keeps a server that floods the socket from holding the thread.
constexpr int CatchUpRounds = 16;

struct ProplistDeleter {
    const PulseLibrary *pa;
    void operator()(pa_proplist *p) const { pa->pa_proplist_free(p); }
};
using Proplist = std::unique_ptr<pa_proplist, ProplistDeleter>;

Proplist clientProperties(const PulseLibrary &pa) {
    Proplist props(pa.pa_proplist_new(), ProplistDeleter{&pa});
    pa.pa_proplist_sets(props.get(), PA_PROP_APPLICATION_NAME, "Corvana Timer");
    pa.pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ID, "org.corvana.Timer");
    pa.pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ICON_NAME, "org.corvana.Timer");
    return props;
}

// Given to each playing of the tone, not to the upload: a sample uploaded with an event id is
// stored under that id rather than its name, and could then not be played by name.
Proplist playProperties(const PulseLibrary &pa) {
    Proplist props(pa.pa_proplist_new(), ProplistDeleter{&pa});
    pa.pa_proplist_sets(props.get(), PA_PROP_MEDIA_NAME, "Alarm");
    // "event" lets the desktop route it with notification sounds rather than music.
    pa.pa_proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, "event");
    pa.pa_proplist_sets(props.get(), PA_PROP_EVENT_ID, "alarm-clock-elapsed");
    return props;
}

// An upload stream, let go whichever way the upload ends.
struct UploadStream {
    const PulseLibrary &pa;
    pa_stream *stream;

    ~UploadStream() {
        if (!stream) return;
        // A finished upload has ended the stream already; anything else cancels it.
        if (PA_STREAM_IS_GOOD(pa.pa_stream_get_state(stream))) pa.pa_stream_disconnect(stream);
        pa.pa_stream_unref(stream);
    }
};

}  // namespace

PulseSession::PulseSession(const PulseLibrary &pa, pa_mainloop *loop,
                           const std::atomic<bool> &stopping)
    : m_pa(pa), m_loop(loop), m_stopping(stopping) {}

PulseSession::~PulseSession() {
    if (!m_context) return;
    // Cancels what is still unanswered, so no answer reaches this object once it is gone.
    m_pa.pa_context_disconnect(m_context);
    m_pa.pa_context_unref(m_context);
}

std::string PulseSession::lastError() const {
    return m_pa.pa_strerror(m_pa.pa_context_errno(m_context));
}

std::string PulseSession::refusal() const { return m_pa.pa_strerror(m_refusal); }

template <typename Done>
bool PulseSession::runUntil(Clock::time_point deadline, Done done) {
    while (!done()) {
        if (m_stopping) return false;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        const auto slice = std::chrono::duration_cast<std::chrono::microseconds>(
            std::min<Clock::duration>(left, PollSlice));
        if (m_pa.pa_mainloop_prepare(m_loop, static_cast<int>(slice.count())) < 0 ||
            m_pa.pa_mainloop_poll(m_loop) < 0 || m_pa.pa_mainloop_dispatch(m_loop) < 0)
            return false;
    }
    return true;
}

bool PulseSession::connect(Clock::time_point deadline, std::string &error) {
    const Proplist props = clientProperties(m_pa);
    m_context = m_pa.pa_context_new_with_proplist(m_pa.pa_mainloop_get_api(m_loop), "Corvana Timer",
                                                  props.get());
    if (!m_context) {
        error = "cannot create a sound server context";
        return false;
    }
    // Starting a server is the session's job (socket activation); trying to spawn one at every
    // tick while it is missing would only slow the bell down.
    if (m_pa.pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        error = lastError();
        return false;
    }
    pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
    const bool settled = runUntil(deadline, [&] {
        state = m_pa.pa_context_get_state(m_context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (settled && state == PA_CONTEXT_READY) return true;
    error = settled ? lastError() : "the sound server does not answer";
    return false;
}

bool PulseSession::catchUp(std::string &error) {
    for (int round = 0; round < CatchUpRounds; ++round) {
        if (m_pa.pa_mainloop_prepare(m_loop, 0) < 0 || m_pa.pa_mainloop_poll(m_loop) < 0) break;
        const int dispatched = m_pa.pa_mainloop_dispatch(m_loop);
        if (dispatched <= 0) break;
    }
    if (m_pa.pa_context_get_state(m_context) == PA_CONTEXT_READY) return true;
    error = lastError();
    return false;
}

bool PulseSession::upload(const std::string &name, std::span<const std::int16_t> samples,
                          Clock::time_point deadline, std::string &error) {
    const pa_sample_spec format{PA_SAMPLE_S16NE, ToneSampleRate, 1};
    UploadStream upload{
        m_pa, m_pa.pa_stream_new_with_proplist(m_context, name.c_str(), &format, nullptr, nullptr)};
    const std::size_t bytes = samples.size_bytes();
    if (!upload.stream || m_pa.pa_stream_connect_upload(upload.stream, bytes) < 0) {
        error = lastError();
        return false;
    }
    pa_stream_state_t state = PA_STREAM_UNCONNECTED;
    const auto stateIs = [&](pa_stream_state_t wanted) {
        return [&, wanted] {
            state = m_pa.pa_stream_get_state(upload.stream);
            return state == wanted || !PA_STREAM_IS_GOOD(state);
        };
    };
    const auto failed = [&](bool settled) {
        error = settled ? lastError() : "the sound server does not answer";
        return false;
    };

    bool settled = runUntil(deadline, stateIs(PA_STREAM_READY));
    if (!settled || state != PA_STREAM_READY) return failed(settled);

    const auto *data = reinterpret_cast<const char *>(samples.data());
    for (std::size_t written = 0; written < bytes;) {
        std::size_t room = 0;
        settled = runUntil(deadline, [&] {
            room = m_pa.pa_stream_writable_size(upload.stream);
            return room > 0;
        });
        if (!settled || room == static_cast<std::size_t>(-1)) return failed(settled);
        const std::size_t chunk = std::min(room, bytes - written);
        if (m_pa.pa_stream_write(upload.stream, data + written, chunk, nullptr, 0,
                                 PA_SEEK_RELATIVE) < 0)
            return failed(true);
        written += chunk;
    }

    // The server ends the stream once the sample is in its cache.
    if (m_pa.pa_stream_finish_upload(upload.stream) < 0) return failed(true);
    settled = runUntil(deadline, stateIs(PA_STREAM_TERMINATED));
    if (!settled || state != PA_STREAM_TERMINATED) return failed(settled);
    m_samples.insert(name);
    return true;
}

void PulseSession::onPlayAnswer(pa_context *context, std::uint32_t index, void *self) {
    auto *session = static_cast<PulseSession *>(self);
    if (index == PA_INVALID_INDEX) {
        const int error = session->m_pa.pa_context_errno(context);
        // libpulse gives up on an answer 30 s after the request, by the clock of a loop that runs
        // only when a tone is asked for. Between two alarms the last tone's answer lies unread
        // that long, and the next alarm's first round fires the time-out before it reads the
        // answer: that says nothing about the server, which the next tone asks afresh.
        if (error == PA_ERR_TIMEOUT) {
            session->m_answer = Answer::NothingAsked;
            return;
        }
        session->m_answer = Answer::Refused;
        session->m_refusal = error;
        session->m_samples.erase(session->m_asked);
    } else {
        session->m_answer = Answer::Playing;
    }
}

PulseSession::Answer PulseSession::takeAnswer() {
    const Answer answer = m_answer;
    if (answer != Answer::Waiting) m_answer = Answer::NothingAsked;
    return answer;
}

bool PulseSession::play(const std::string &name, std::string &error) {
    const Proplist props = playProperties(m_pa);
    // The server's own volume for the sample, which the desktop may have set for alarms.
    pa_operation *request = m_pa.pa_context_play_sample_with_proplist(
        m_context, name.c_str(), nullptr, PA_VOLUME_INVALID, props.get(), &onPlayAnswer, this);
    if (!request) {
        error = lastError();
        return false;
    }
    // Letting go of it does not cancel it: the answer still comes to onPlayAnswer.
    m_pa.pa_operation_unref(request);
    m_answer = Answer::Waiting;
    m_asked = name;
    m_askedAt = Clock::now();
    // The request leaves on the loop's next round; catching up runs that round now.
    return catchUp(error);
}

}  // namespace corvana::qt
