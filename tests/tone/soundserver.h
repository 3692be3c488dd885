// SPDX-License-Identifier: MIT
// A private PulseAudio server for one test run, with a null sink whose monitor can be recorded.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace corvana::testing {

inline constexpr unsigned RecordRate = 48000;

// Makes the process die with the test, even if the test itself crashes or is killed.
void tieToThisProcess(QProcess &process);

// Stops a helper process: politely first, then for good.
void finishProcess(QProcess &process);

// A server address nobody listens on, for a desktop without a sound server.
QString absentServerAddress();

class SoundServer {
public:
    // What answers the PulseAudio protocol: PulseAudio itself, or PipeWire's stand-in for it
    // (with PipeWire and its session manager behind it, on a bus of their own).
    enum class Kind { PulseAudio, PipeWire };
    // Whether this kind's programs are installed.
    static bool isInstalled(Kind kind);

    explicit SoundServer(Kind kind = Kind::PulseAudio);
    // Stops the server, so a failing test leaves nothing running.
    ~SoundServer();

    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    // Starts the server (again, after stop() or crash(), on the same socket) and waits until
    // its null sink is there. On failure, error says why.
    bool start(QString *error);
    void stop();
    // Dies the way a crashed server does: no goodbye to its clients. For PipeWire, only its
    // PulseAudio server goes, as do freeze() and thaw().
    void crash();
    // A server that still holds its socket but answers nothing.
    void freeze();
    void thaw();

    bool isRunning() const { return m_server.state() != QProcess::NotRunning; }
    // For PULSE_SERVER and pactl -s.
    QString address() const;
    // Runs a client tool against this server; true when it exits with 0 within timeoutMs.
    // output gets what it printed, errors what it complained of (or that it hung).
    bool runClient(const QString &program, const QStringList &arguments, int timeoutMs = 10000,
                   QByteArray *output = nullptr, QByteArray *errors = nullptr) const;
    QProcessEnvironment environment() const { return m_environment; }
    // The application names of the clients connected now, and the names in the sample cache.
    QStringList clientNames() const;
    QStringList sampleNames() const;
    // Points this process's own sound clients (libpulse, Qt Multimedia) at the server, and its
    // home and runtime directories into the private ones. serverAddress overrides the server.
    void useFromThisProcess(const QString &serverAddress = {}) const;

private:
    bool writePipeWireConfig(QString *error);
    bool startPipeWireDaemons(QString *error);
    // The first of PipeWire's daemons that is no longer running, or null.
    const QProcess *deadDaemon();
    void keepLog(QProcess &process);
    // What the server and its daemons have said so far.
    QString log();

    const Kind m_kind;
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    // PipeWire's daemons behind its PulseAudio server, in the order they start.
    std::vector<std::unique_ptr<QProcess>> m_daemons;
    QProcess m_server;
    QByteArray m_log;
};

}  // namespace corvana::testing
