// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "alarmtone.h"
#include "platformbell.h"

struct pa_mainloop;

namespace corvana {

struct PulseLibrary;
class PulseSession;

// Plays tones from the PulseAudio (or PipeWire) server's sample cache: one connection, each tone
// uploaded once into it, then one short request per tone. All the talking is done by a worker
// thread this object owns, so a server that is missing, restarted or stuck never reaches the
// GUI thread. The worker reads the server's answer to one tone when the next is asked for, so
// an alarm wakes it once a tick. A lost connection is made again, and the samples uploaded
// again, at the next tone.
class PulseAlarmTone final : public AlarmTone {
public:
    // bell is called on the worker thread whenever a tone could not be played.
    explicit PulseAlarmTone(Bell bell = ringPlatformBell);
    ~PulseAlarmTone() override;

    PulseAlarmTone(const PulseAlarmTone &) = delete;
    PulseAlarmTone &operator=(const PulseAlarmTone &) = delete;

    // Keeps only the newest request while a tone plays or the server is slow to take it: alarm
    // ticks that pile up must not keep ringing after the alarm ended.
    void play(unsigned frequencyHz, unsigned durationMs) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Request {
        unsigned frequencyHz;
        unsigned durationMs;
    };

    void run();
    // Opens the library and makes the main loop, the first time; false with the reason in error.
    bool prepare(std::string &error);
    // Reads the server's answer to the previous tone; false, with the reason in error, when it
    // means this tone cannot be asked for now.
    bool takeAnswer(std::string &error);
    bool serve(const Request &request, std::string &error);
    void failed(const std::string &error);
    void played();

    Bell m_bell;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Request> m_pending;  // guarded by m_mutex
    std::atomic<bool> m_stopping{false};
    // The rest belongs to the worker thread.
    bool m_serverLost = false;
    const PulseLibrary *m_pa = nullptr;  // set before m_loop
    pa_mainloop *m_loop = nullptr;       // also read under m_mutex to wake the worker
    std::unique_ptr<PulseSession> m_session;
    Clock::time_point m_toneEnds;
    std::thread m_worker;
};

}  // namespace corvana
