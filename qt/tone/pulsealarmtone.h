// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "alarmtone.h"
#include "platformbell.h"

struct pa_mainloop;

namespace corvana {
struct PulseLibrary;
}

namespace corvana {

// Plays each tone over its own fresh connection to the PulseAudio (or PipeWire) server, from a
// worker thread this object owns, so a server that is missing, restarted or stuck never reaches
// the GUI thread. A server that comes back is used again by the next tone.
class PulseAlarmTone final : public AlarmTone {
public:
    // bell is called on the worker thread whenever a tone could not be played.
    explicit PulseAlarmTone(Bell bell = ringPlatformBell);
    ~PulseAlarmTone() override;

    PulseAlarmTone(const PulseAlarmTone &) = delete;
    PulseAlarmTone &operator=(const PulseAlarmTone &) = delete;

    // Keeps only the newest request while a tone plays: alarm ticks that pile up behind a slow
    // server must not keep ringing after the alarm ended.
    void play(unsigned frequencyHz, unsigned durationMs) override;

private:
    struct Request {
        unsigned frequencyHz;
        unsigned durationMs;
    };
    enum class Outcome { Played, Failed, Cancelled };

    void run();
    // Opens the library and makes the main loop, the first time; false with the reason in error.
    bool prepare(std::string &error);
    Outcome playOnce(const Request &request, std::string &error);
    void report(Outcome outcome, const std::string &error);

    Bell m_bell;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Request> m_pending;  // guarded by m_mutex
    std::atomic<bool> m_stopping{false};
    bool m_serverLost = false;           // worker thread only
    const PulseLibrary *m_pa = nullptr;  // set by the worker before m_loop
    pa_mainloop *m_loop = nullptr;       // guarded by m_mutex; made and freed by the worker
    std::thread m_worker;
};

}  // namespace corvana
