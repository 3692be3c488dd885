// SPDX-License-Identifier: MIT
#include "monitorrecorder.h"

#include <QDeadlineTimer>
#include <cstring>

#include "soundserver.h"

namespace corvana::testing {

namespace {

// Used for both pacat and parec, so the silence and the recording have one layout. samples()
// depends on it: signed 16-bit mono means two bytes to a sample, and RecordRate samples to a
// second is what recordedMs() divides by.
QStringList formatArguments() {
    return {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
            QStringLiteral("--rate=%1").arg(RecordRate), QStringLiteral("--channels=1"),
            QStringLiteral("--latency-msec=20")};
}

}  // namespace

MonitorRecorder::MonitorRecorder(const SoundServer &server) : m_server(server) {
    for (QProcess *p : {&m_silence, &m_recorder}) {
        p->setProcessEnvironment(server.environment());
        tieToThisProcess(*p);
    }
    // The file never ends, so pacat plays until it is stopped, and its zero bytes are silence in
    // s16le.
    m_silence.setStandardInputFile(QStringLiteral("/dev/zero"));
    m_silence.setStandardOutputFile(QProcess::nullDevice());
    m_silence.setStandardErrorFile(QProcess::nullDevice());
    m_recorder.setStandardErrorFile(QProcess::nullDevice());
}

MonitorRecorder::~MonitorRecorder() { stop(); }

bool MonitorRecorder::start(QString *error) {
    const QStringList server{QStringLiteral("-s"), m_server.address()};
    m_silence.start(
        QStringLiteral("pacat"),
        server +
            QStringList{QStringLiteral("--playback"), QStringLiteral("-d"), QStringLiteral("rec")} +
            formatArguments());
    m_recorder.start(QStringLiteral("parec"),
                     server + QStringList{QStringLiteral("-d"), QStringLiteral("rec.monitor")} +
                         formatArguments());
    if (!m_silence.waitForStarted(10000) || !m_recorder.waitForStarted(10000)) {
        *error = QStringLiteral("pacat/parec did not start: ") + m_silence.errorString() +
                 QStringLiteral(" / ") + m_recorder.errorString();
        stop();
        return false;
    }
    // A tenth of a second of silence shows both streams are connected and flowing.
    const QDeadlineTimer deadline(20000);
    while (recordedMs() < 100.0) {
        if (deadline.hasExpired() || m_recorder.state() == QProcess::NotRunning ||
            m_silence.state() == QProcess::NotRunning) {
            *error = QStringLiteral("the monitor of the null sink delivered nothing");
            stop();
            return false;
        }
        // No event loop runs here, so this wait is what lets the recorder's output in;
        // recordedMs() then collects it through samples().
        m_recorder.waitForReadyRead(100);
    }
    return true;
}

// The recorder goes first, while the silence still keeps the monitor delivering. Output that
// arrives while parec is ending stays in its QProcess, and a later samples() call picks it up.
void MonitorRecorder::stop() {
    samples();
    finishProcess(m_recorder);
    finishProcess(m_silence);
}

const std::vector<std::int16_t> &MonitorRecorder::samples() {
    if (m_recorder.state() != QProcess::NotRunning || m_recorder.bytesAvailable() > 0) {
        m_pending += m_recorder.readAllStandardOutput();
        // A read can end in the middle of a sample. With 5 bytes pending, whole is 2, so 4 bytes
        // are copied and the fifth waits in m_pending for its other half.
        const std::size_t whole = static_cast<std::size_t>(m_pending.size()) / 2;
        if (whole > 0) {
            // parec writes little-endian, as the machine's own samples are.
            const std::size_t old = m_samples.size();
            m_samples.resize(old + whole);
            std::memcpy(m_samples.data() + old, m_pending.constData(), whole * 2);
            m_pending.remove(0, static_cast<qsizetype>(whole * 2));
        }
    }
    return m_samples;
}

}  // namespace corvana::testing
