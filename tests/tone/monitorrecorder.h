// SPDX-License-Identifier: MIT
// Records what plays into a SoundServer's null sink.
#pragma once

#include <QProcess>
#include <cstdint>
#include <vector>

#include "soundserver.h"

namespace corvana::testing {

class MonitorRecorder {
public:
    explicit MonitorRecorder(const SoundServer &server);
    // Stops both helpers, so a failing test leaves nothing running.
    ~MonitorRecorder();

    MonitorRecorder(const MonitorRecorder &) = delete;
    MonitorRecorder &operator=(const MonitorRecorder &) = delete;

    // Returns once the recording is under way, so a tone played after it is not lost to the
    // monitor's slow start.
    bool start(QString *error);
    void stop();

    // Everything recorded so far, mono at RecordRate. Fresh data arrives while the event loop
    // runs (QTRY_* and qWait).
    const std::vector<std::int16_t> &samples();
    double recordedMs() { return samples().size() * 1000.0 / RecordRate; }

private:
    const SoundServer &m_server;
    // The monitor delivers only while something plays into the sink, so this plays silence
    // for as long as the recording runs, making the recording a continuous timeline.
    QProcess m_silence;
    QProcess m_recorder;
    QByteArray m_pending;
    std::vector<std::int16_t> m_samples;
};

}  // namespace corvana::testing
