// SPDX-License-Identifier: MIT
#include "pulsealarmtone.h"

#include <algorithm>
#include <cstdint>

#include "pulselibrary.h"
#include "pulsesession.h"
#include "shortage.h"
#include "tonegenerator.h"
#include "tonelog.h"

namespace corvana::qt {

namespace {

using namespace std::chrono_literals;

// A server that accepts the socket but never answers must not hold the worker for long: a
// healthy one connects and takes a sample in a few milliseconds.
constexpr auto SetUpTimeout = 2s;
// A healthy server answers a tone at once. One that has not answered in this long is stuck,
// maybe for good, and the next tone tries a new connection.
constexpr auto AnswerTimeout = 2s;
// A tone that cannot start this long after it was due no longer marks its tick (the worker was
// starved, or the server busy or stuck all that time) and is left out; the next tick plays on
// the connection it made. Counted from when it was asked for, not from when the worker took it
// up: a request that waited for a busy worker is as late.
constexpr auto LateAfter = 250ms;

// Silence uploaded after each tone. PipeWire's stand-in for PulseAudio (0.3.65 at least) plays
// a cached sample only in whole periods of its graph and drops the rest, cutting off up to two
// periods (about 40 ms at its usual 1024 frames) with a click; what it drops now is silence.
constexpr unsigned SilentTailMs = 100;

// What a connection to the sound server holds at once (PulseAudio 16, measured): 3 descriptors
// (its socket, an event, the cookie file or a shared memory's) and 4 pools of shared memory of
// 64 MiB each in the address space; the worker's loop holds 2 more descriptors, and opening the
// library takes one for a moment.
constexpr int ConnectionDescriptors = 3;
constexpr int LoopDescriptors = 2;
constexpr std::size_t ConnectionAddressSpace = std::size_t{256} << 20;

// Named by what it sounds like, so every run of the program (and every copy running at once)
// shares one entry in the server's cache rather than leaving one behind each.
std::string sampleName(unsigned frequencyHz, unsigned durationMs) {
    return "corvana-timer-" + std::to_string(frequencyHz) + "hz-" + std::to_string(durationMs) +
           "ms";
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

PulseAlarmTone::PulseAlarmTone(Bell bell) : m_bell(std::move(bell)), m_worker([this] { run(); }) {}

PulseAlarmTone::~PulseAlarmTone() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // A wait on the server polls in short slices; waking its loop ends it at once.
        if (m_loop) m_pa->pa_mainloop_wakeup(m_loop);
    }
    m_wake.notify_one();
    m_worker.join();
}

void PulseAlarmTone::play(unsigned frequencyHz, unsigned durationMs) {
    if (std::uint64_t{durationMs} * ToneSampleRate / 1000 == 0) return;
    const Request request{frequencyHz, durationMs, Clock::now()};
    {
        std::lock_guard lock(m_mutex);
        // The server mixes whatever it is asked to play, so a tone that comes while ours still
        // sounds waits for its end (on the worker) rather than sounding on top of it.
        if (!m_workerBusy && Clock::now() >= m_toneEnds && playNow(request)) {
            m_pending.reset();
            return;
        }
        m_pending = request;
    }
    m_wake.notify_one();
}

void PulseAlarmTone::run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_pending) {
            m_wake.wait(lock);
        } else if (Clock::now() < m_toneEnds) {
            m_wake.wait_until(lock, m_toneEnds);
        } else {
            Request request = *m_pending;
            // Waiting for the tone before it does not make it late.
            request.due = std::max(request.due, m_toneEnds);
            m_pending.reset();
            m_workerBusy = true;
            lock.unlock();

            std::string error;
            if (!serve(request, error)) failed(error);

            lock.lock();
            m_workerBusy = false;
        }
    }
    m_session.reset();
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

PulseAlarmTone::Next PulseAlarmTone::takeAnswer(std::string &error) {
    if (!m_session) return Next::SetUp;
    std::string gone;
    if (!m_session->catchUp(gone)) {
        // The server went away since the last tone (maybe it restarted): a new connection
        // follows at once.
        qCDebug(lcTone, "the connection to the sound server is gone (%s)", gone.c_str());
        m_session.reset();
        return Next::SetUp;
    }
    switch (m_session->takeAnswer()) {
        case PulseSession::Answer::NothingAsked:
            return Next::Play;
        case PulseSession::Answer::Playing:
            played();
            return Next::Play;
        case PulseSession::Answer::Refused:
            // The bell stands in for the tone that was not heard, late, and this one is asked
            // for with the sample uploaded again.
            failed("the sound server did not play it: " + m_session->refusal());
            return Next::Play;
        case PulseSession::Answer::Waiting:
            break;
    }
    // Another request would only queue up behind the unanswered one and sound with it when the
    // server comes back.
    if (Clock::now() - m_session->askedAt() >= AnswerTimeout) {
        m_session.reset();
        error = "the sound server does not answer";
    } else {
        error = "the sound server is slow to answer";
    }
    return Next::Fail;
}

bool PulseAlarmTone::playNow(const Request &request) {
    std::string error;
    switch (takeAnswer(error)) {
        case Next::Fail:
            failed(error);
            return true;
        case Next::SetUp:
            return false;
        case Next::Play:
            break;
    }
    if (!m_session->hasSample(sampleName(request.frequencyHz, request.durationMs))) return false;
    if (send(request, error)) return true;
    // The connection broke just now; the worker makes a new one.
    m_session.reset();
    return false;
}

bool PulseAlarmTone::serve(const Request &request, std::string &error) {
    // Under the process's limits libpulse fails where it runs out, and reports that as a server
    // that refused the connection, a protocol error, or not at all: a connection is tried only
    // where there is room for it, and the limit is named where there is none.
    if (!m_session) {
        error = descriptorShortage(ConnectionDescriptors + (m_loop ? 0 : LoopDescriptors));
        if (error.empty()) error = addressSpaceShortage(ConnectionAddressSpace);
        if (!error.empty()) return false;
    }
    if (!prepare(error)) return false;
    switch (takeAnswer(error)) {
        case Next::Fail:
            return false;
        case Next::SetUp:
        case Next::Play:
            break;
    }

    const auto started = Clock::now();
    const auto deadline = started + SetUpTimeout;
    if (!m_session) {
        auto session = std::make_unique<PulseSession>(*m_pa, m_loop, m_stopping);
        if (!session->connect(deadline, error)) return false;
        m_session = std::move(session);
        qCDebug(lcTone, "connected to the sound server in %.1f ms", msSince(started));
    }
    const std::string name = sampleName(request.frequencyHz, request.durationMs);
    if (!m_session->hasSample(name)) {
        auto samples = generateTone(request.frequencyHz, request.durationMs);
        samples.resize(samples.size() + ToneSampleRate * SilentTailMs / 1000);
        if (!m_session->upload(name, samples, deadline, error)) {
            m_session.reset();
            return false;
        }
        qCDebug(lcTone, "uploaded %s by %.1f ms", name.c_str(), msSince(started));
    }
    if (Clock::now() - request.due > LateAfter) {
        qCDebug(lcTone, "left out a tone %.1f ms late", msSince(request.due));
        return true;
    }
    if (send(request, error)) return true;
    m_session.reset();
    return false;
}

bool PulseAlarmTone::send(const Request &request, std::string &error) {
    if (!m_session->play(sampleName(request.frequencyHz, request.durationMs), error)) return false;
    // The next starts only once this one's silent tail is over too: one asked for while this
    // sounds (the tick before came late) would otherwise join it into one long tone.
    m_toneEnds = Clock::now() + std::chrono::milliseconds(request.durationMs + SilentTailMs);
    return true;
}

void PulseAlarmTone::failed(const std::string &error) {
    // Cut short by the destructor: nobody is left to hear the bell.
    if (m_stopping) return;
    // One line when the server goes away, not one per alarm tick.
    if (!m_serverLost)
        qCWarning(lcTone, "Cannot play the alarm tone (%s); using the system bell", error.c_str());
    m_serverLost = true;
    if (m_bell) m_bell();
}

void PulseAlarmTone::played() {
    if (m_serverLost) qCInfo(lcTone, "The sound server is back; playing the alarm tone again");
    m_serverLost = false;
}

}  // namespace corvana::qt
