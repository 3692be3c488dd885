// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <set>
#include <span>
#include <string>

struct pa_context;
struct pa_mainloop;

namespace corvana::qt {

struct PulseLibrary;

// One connection to the PulseAudio (or PipeWire) server, with the tones it has put into the
// server's sample cache. Made and used on one thread, which drives the main loop only inside
// these calls: between them nothing of this connection wakes that thread, not even the server's
// answers, which wait in the socket for the next call. No call waits past the deadline it is
// given, and `stopping` cuts every wait short.
class PulseSession {
public:
    using Clock = std::chrono::steady_clock;

    // What the server said to the last play().
    enum class Answer { NothingAsked, Waiting, Playing, Refused };

    PulseSession(const PulseLibrary &pa, pa_mainloop *loop, const std::atomic<bool> &stopping);
    ~PulseSession();

    PulseSession(const PulseSession &) = delete;
    PulseSession &operator=(const PulseSession &) = delete;

    // Connects and waits until the server has let this client in; false with the reason in
    // error.
    bool connect(Clock::time_point deadline, std::string &error);

    // Takes in whatever the server has sent since the last call, without waiting. False, with
    // the reason in error, once the connection is gone.
    bool catchUp(std::string &error);

    bool hasSample(const std::string &name) const { return m_samples.contains(name); }
    // Stores the samples (mono, signed 16-bit, ToneSampleRate) in the server's cache under name
    // and waits until the server has them.
    bool upload(const std::string &name, std::span<const std::int16_t> samples,
                Clock::time_point deadline, std::string &error);

    // Asks the server to play an uploaded sample, and returns once the request is on its way;
    // catchUp() reads the answer later.
    bool play(const std::string &name, std::string &error);
    // Takes the answer to the last play(): once read, Playing and Refused are not seen again.
    Answer takeAnswer();
    // Why the server refused the last play(). A refused sample counts as not uploaded: the
    // server may have lost it.
    std::string refusal() const;
    Clock::time_point askedAt() const { return m_askedAt; }

private:
    static void onPlayAnswer(pa_context *context, std::uint32_t index, void *self);
    // Runs the main loop until done() holds; false on stop, deadline or a failed loop.
    template <typename Done>
    bool runUntil(Clock::time_point deadline, Done done);
    std::string lastError() const;

    const PulseLibrary &m_pa;
    pa_mainloop *const m_loop;
    const std::atomic<bool> &m_stopping;
    pa_context *m_context = nullptr;
    std::set<std::string> m_samples;
    Answer m_answer = Answer::NothingAsked;
    std::string m_asked;
    int m_refusal = 0;
    Clock::time_point m_askedAt;
};

}  // namespace corvana::qt
