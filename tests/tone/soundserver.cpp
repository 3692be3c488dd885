// SPDX-License-Identifier: MIT
#include "soundserver.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <csignal>

namespace corvana::testing {

namespace {

// A shared build machine may take its time starting a server.
constexpr int StartTimeoutMs = 20000;

bool waitForPath(const QString &path, const QProcess &owner) {
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!QFile::exists(path)) {
        if (deadline.hasExpired() || owner.state() == QProcess::NotRunning) return false;
        QThread::msleep(20);
    }
    return true;
}

}  // namespace

void finishProcess(QProcess &process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void tieToThisProcess(QProcess &process) {
#ifdef __linux__
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#else
    Q_UNUSED(process);
#endif
}

QString absentServerAddress() {
    return QStringLiteral("unix:") + QDir::tempPath() +
           QStringLiteral("/corvana-no-such-server/native");
}

bool SoundServer::isInstalled(Kind kind) {
    const QStringList programs =
        kind == Kind::PulseAudio
            ? QStringList{QStringLiteral("pulseaudio")}
            : QStringList{QStringLiteral("dbus-daemon"), QStringLiteral("pipewire"),
                          QStringLiteral("wireplumber"), QStringLiteral("pipewire-pulse")};
    for (const QString &program : programs)
        if (QStandardPaths::findExecutable(program).isEmpty()) return false;
    return true;
}

SoundServer::SoundServer(Kind kind)
    : m_kind(kind), m_dir(QDir::tempPath() + QStringLiteral("/corvana-pa-XXXXXX")) {
    const QString root = m_dir.path();
    for (const char *sub : {"run", "run/pulse", "state", "config", "home"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Nothing of the machine's own sound setup may leak in, and nothing of ours may leak out.
    m_environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PULSE_COOKIE",
                             "PULSE_CLIENTCONFIG", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"})
        m_environment.remove(QString::fromLatin1(name));
    m_environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    m_environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root + QStringLiteral("/run/pulse"));
    m_environment.insert(QStringLiteral("PULSE_STATE_PATH"), root + QStringLiteral("/state"));
    m_environment.insert(QStringLiteral("PULSE_SERVER"), address());
    m_environment.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
    if (m_kind == Kind::PipeWire)
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                             QStringLiteral("unix:path=") + root + QStringLiteral("/run/bus"));
    keepLog(m_server);
}

void SoundServer::keepLog(QProcess &process) {
    process.setProcessEnvironment(m_environment);
    tieToThisProcess(process);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process, &QProcess::readyRead, [this, &process] {
        m_log += process.readAll();
        if (m_log.size() > 16384) m_log = m_log.right(8192);
    });
}

QString SoundServer::address() const {
    // PipeWire's server listens where PulseAudio's would by default.
    return QStringLiteral("unix:") + m_dir.path() +
           (m_kind == Kind::PipeWire ? QStringLiteral("/run/pulse/native")
                                     : QStringLiteral("/native"));
}

bool SoundServer::startPipeWireDaemons(QString *error) {
    // The period most desktops run at when nothing asks for less, held there: the recorder's
    // low latency would otherwise shrink it and hide what the period does to a sample.
    const QString drop = m_dir.path() + QStringLiteral("/config/pipewire/pipewire.conf.d");
    QDir().mkpath(drop);
    QFile period(drop + QStringLiteral("/period.conf"));
    if (!period.open(QIODevice::WriteOnly) ||
        period.write("context.properties = { default.clock.quantum = 1024 "
                     "default.clock.min-quantum = 1024 }\n") < 0) {
        *error = QStringLiteral("cannot write ") + period.fileName();
        return false;
    }
    period.close();

    const QString run = m_dir.path() + QStringLiteral("/run");
    const struct {
        const char *program;
        QStringList arguments;
        QString readyWhen;  // a path the daemon makes once it serves
    } daemons[] = {
        {"dbus-daemon",
         {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
          QStringLiteral("--address=unix:path=") + run + QStringLiteral("/bus")},
         run + QStringLiteral("/bus")},
        {"pipewire", {}, run + QStringLiteral("/pipewire-0")},
        // The session manager links streams to sinks; without it nothing is heard.
        {"wireplumber", {}, {}},
    };
    for (const auto &daemon : daemons) {
        auto process = std::make_unique<QProcess>();
        keepLog(*process);
        process->start(QString::fromLatin1(daemon.program), daemon.arguments);
        const bool started =
            process->waitForStarted(StartTimeoutMs) &&
            (daemon.readyWhen.isEmpty() || waitForPath(daemon.readyWhen, *process));
        m_daemons.push_back(std::move(process));
        if (!started) {
            *error = QStringLiteral("%1 did not come up; the daemons said: %2")
                         .arg(QString::fromLatin1(daemon.program), QString::fromLocal8Bit(m_log));
            return false;
        }
    }
    return true;
}

bool SoundServer::start(QString *error) {
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary directory: ") + m_dir.errorString();
        return false;
    }
    stop();
    m_log.clear();
    const QString socket = m_dir.path() + QStringLiteral("/native");
    if (m_kind == Kind::PipeWire) {
        if (m_daemons.empty() && !startPipeWireDaemons(error)) {
            stop();
            return false;
        }
        m_server.start(QStringLiteral("pipewire-pulse"), {});
    } else {
        m_server.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
             QStringLiteral("--system=false"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--use-pid-file=no"), QStringLiteral("--realtime=no"),
             QStringLiteral("--high-priority=no"), QStringLiteral("--log-target=stderr"),
             QStringLiteral("--log-level=error"),
             QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket,
             // A sink that rewinds to mix a new stream in early would play the start of a tone
             // in time already handed to the monitor, which then never sees it.
             QStringLiteral("--load=module-null-sink sink_name=rec rate=%1 channels=1 norewinds=1")
                 .arg(RecordRate)});
    }
    if (!m_server.waitForStarted(StartTimeoutMs)) {
        *error = m_server.program() + QStringLiteral(" did not start: ") + m_server.errorString();
        stop();
        return false;
    }

    // Ready once a client sees the null sink.
    const QDeadlineTimer deadline(StartTimeoutMs);
    QByteArray sinks;
    while (!deadline.hasExpired()) {
        if (m_server.state() == QProcess::NotRunning) break;
        if (runClient(QStringLiteral("pactl"),
                      {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")},
                      5000, &sinks)) {
            if (sinks.contains("rec"))
                return runClient(QStringLiteral("pactl"),
                                 {QStringLiteral("set-default-sink"), QStringLiteral("rec")});
            // PipeWire's server takes its modules from a client, once it answers one.
            if (m_kind == Kind::PipeWire)
                runClient(
                    QStringLiteral("pactl"),
                    {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                     QStringLiteral("sink_name=rec"), QStringLiteral("rate=%1").arg(RecordRate),
                     QStringLiteral("channels=1")});
        }
        QThread::msleep(50);
        m_server.waitForReadyRead(0);
    }
    *error = m_server.program() + QStringLiteral(" did not come up; it said: ") +
             QString::fromLocal8Bit(m_log + m_server.readAll());
    stop();
    return false;
}

void SoundServer::stop() {
    thaw();
    finishProcess(m_server);
}

SoundServer::~SoundServer() {
    stop();
    while (!m_daemons.empty()) {
        finishProcess(*m_daemons.back());
        m_daemons.pop_back();
    }
}

void SoundServer::crash() {
    if (m_server.state() == QProcess::NotRunning) return;
    m_server.kill();
    m_server.waitForFinished(5000);
}

void SoundServer::freeze() {
    if (m_server.state() != QProcess::NotRunning) ::kill(pid_t(m_server.processId()), SIGSTOP);
}

void SoundServer::thaw() {
    if (m_server.state() != QProcess::NotRunning) ::kill(pid_t(m_server.processId()), SIGCONT);
}

void SoundServer::useFromThisProcess(const QString &serverAddress) const {
    for (const char *name :
         {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
        qputenv(name, m_environment.value(QString::fromLatin1(name)).toLocal8Bit());
    qputenv("PULSE_SERVER", (serverAddress.isEmpty() ? address() : serverAddress).toLocal8Bit());
}

QStringList SoundServer::clientNames() const {
    QByteArray listing;
    if (!runClient(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("clients")},
                   10000, &listing))
        return {};
    QStringList names;
    const QByteArray key = "application.name = \"";
    for (const QByteArray &line : listing.split('\n')) {
        const qsizetype at = line.indexOf(key);
        if (at >= 0) names << QString::fromUtf8(line.mid(at + key.size()).chopped(1));
    }
    return names;
}

QStringList SoundServer::sampleNames() const {
    QByteArray listing;
    if (!runClient(QStringLiteral("pactl"),
                   {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("samples")},
                   10000, &listing))
        return {};
    QStringList names;
    for (const QByteArray &line : listing.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() > 1) names << QString::fromUtf8(fields[1]);
    }
    return names;
}

bool SoundServer::runClient(const QString &program, const QStringList &arguments, int timeoutMs,
                            QByteArray *output) const {
    QProcess client;
    client.setProcessEnvironment(m_environment);
    tieToThisProcess(client);
    client.start(program, QStringList{QStringLiteral("-s"), address()} + arguments);
    if (!client.waitForFinished(timeoutMs)) {
        client.kill();
        client.waitForFinished(1000);
        return false;
    }
    if (output) *output = client.readAllStandardOutput();
    return client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
}

}  // namespace corvana::testing
