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

namespace corvana::qt {

struct PulseLibrary;
class PulseSession;

// Plays tones from the PulseAudio (or PipeWire) server's sample cache: one connection, each tone
// uploaded once into it, then one short request per tone.
//
// Whatever may wait on the server (opening the library, connecting, uploading) is done by a
// worker thread this object owns, so a server that is missing, restarted or stuck never reaches
// the GUI thread. Once the connection holds the tone, play() asks for it itself, which neither
// waits nor wakes another thread; the server's answer is read at the next tone. A lost
// connection is made again, and the tone uploaded again, by the worker at the next tone.
class PulseAlarmTone final : public AlarmTone {
public:
    // bell is called, on either thread, whenever a tone could not be played.
    explicit PulseAlarmTone(Bell bell = ringPlatformBell);
    ~PulseAlarmTone() override;

    PulseAlarmTone(const PulseAlarmTone &) = delete;
    PulseAlarmTone &operator=(const PulseAlarmTone &) = delete;

    // Keeps only the newest request while a tone plays or the server is being set up: alarm
    // ticks that pile up must not keep ringing after the alarm ended.
    void play(unsigned frequencyHz, unsigned durationMs) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Request {
        unsigned frequencyHz;
        unsigned durationMs;
        // When it should sound: when it was asked for, or when the tone before it is over.
        Clock::time_point due;
    };
    // What the answer to the last tone leaves for this one.
    enum class Next { Play, SetUp, Fail };

    void run();
    // Opens the library and makes the main loop, the first time; false with the reason in error.
    bool prepare(std::string &error);
    Next takeAnswer(std::string &error);
    // Without waiting: true when the request has been dealt with, false when it needs the
    // worker.
    bool playNow(const Request &request);
    // On the worker: false, with the reason in error, when the tone cannot be played.
    bool serve(const Request &request, std::string &error);
    bool send(const Request &request, std::string &error);
    void failed(const std::string &error);
    void played();

    Bell m_bell;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopping{false};
    // Guarded by m_mutex.
    std::optional<Request> m_pending;
    bool m_workerBusy = false;
    pa_mainloop *m_loop = nullptr;  // also used to wake the worker
    // Used by the worker while it is busy, otherwise by whoever holds m_mutex.
    const PulseLibrary *m_pa = nullptr;
    std::unique_ptr<PulseSession> m_session;
    // When the last tone sent, with its silent tail, is over.
    Clock::time_point m_toneEnds;
    bool m_serverLost = false;

    std::thread m_worker;
};

}  // namespace corvana::qt
