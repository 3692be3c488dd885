// SPDX-License-Identifier: MIT
#include "soundserver.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <csignal>

namespace corvana::testing {

namespace {

// A shared build machine may take its time starting a server.
constexpr int StartTimeoutMs = 20000;

// Polls every 20 ms for up to StartTimeoutMs. The path is tested before the deadline and the
// owner, so one that exists counts even if the time has just run out.
bool waitForPath(const QString &path, const QProcess &owner) {
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!QFile::exists(path)) {
        if (deadline.hasExpired() || owner.state() == QProcess::NotRunning) return false;
        QThread::msleep(20);
    }
    return true;
}

}  // namespace

// Asks with SIGTERM first and uses SIGKILL only if the process is still there after 5 seconds, so
// a call can block for about 10. It does nothing for a process that is not running, so repeated
// calls are fine.
void finishProcess(QProcess &process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Call this before start(): the modifier runs in the child between fork and exec. The kernel then
// kills the child when the thread that started it ends, even if this process crashes and no
// destructor runs. Elsewhere than on Linux it has no effect.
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

// The PipeWire kind needs all four programs, because start() launches each of them; one that is
// absent from the search path makes the answer false.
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

// Only prepares the private directories and the environment; no process runs until start(). A
// temporary directory that could not be made is reported there too, since a constructor has no
// error to return.
SoundServer::SoundServer(Kind kind)
    : m_kind(kind), m_dir(QDir::tempPath() + QStringLiteral("/corvana-pa-XXXXXX")) {
    const QString root = m_dir.path();
    for (const char *sub : {"run", "run/pulse", "state", "config", "home"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // The runtime directory has to be open to its owner alone, as the XDG rules ask; programs may
    // refuse one that others can enter.
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Nothing of the machine's own sound setup may leak in, and nothing of ours may leak out.
    m_environment = QProcessEnvironment::systemEnvironment();
    // PULSE_SERVER comes back below with the private address, and so does the bus address for
    // PipeWire. The others stay unset.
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
    // Once is enough for m_server, as the same QProcess is reused by each start(). The PipeWire
    // daemons get this when they are created.
    keepLog(m_server);
}

// Has to run before the process starts, since the environment, the death signal and the merged
// channels take effect only at a start. The handler keeps a reference to the process, so the
// QProcess must stay at one address.
void SoundServer::keepLog(QProcess &process) {
    process.setProcessEnvironment(m_environment);
    tieToThisProcess(process);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process, &QProcess::readyRead, [this, &process] {
        m_log += process.readAll();
        // Keeps the newest output, which is what explains a failure. A log that grows to 17000
        // bytes is cut to its last 8192, and one of 16000 is left whole.
        if (m_log.size() > 16384) m_log = m_log.right(8192);
    });
}

// For a directory /tmp/corvana-pa-abc this gives unix:/tmp/corvana-pa-abc/native for PulseAudio,
// which must match the socket= argument in start(). For PipeWire it ends in /run/pulse/native,
// which follows from the runtime paths in m_environment. It stays the same across restarts, so
// clients can reconnect.
QString SoundServer::address() const {
    // PipeWire's server listens where PulseAudio's would by default.
    return QStringLiteral("unix:") + m_dir.path() +
           (m_kind == Kind::PipeWire ? QStringLiteral("/run/pulse/native")
                                     : QStringLiteral("/native"));
}

namespace {

// A parent directory that could not be made shows up as a failed open, and a short write counts as
// a failure too.
bool writeFile(const QString &path, const QByteArray &text, QString *error) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size()) return true;
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

}  // namespace

// Must come before the daemons start, as they read these files then, through XDG_CONFIG_HOME. The
// chain ends at the first file that fails, so the error names that one. At a clock rate of 48000
// Hz, a quantum of 1024 frames lasts about 21.3 ms.
bool SoundServer::writePipeWireConfig(QString *error) {
    const QString config = m_dir.path() + QStringLiteral("/config");
    return
        // The period most desktops run at when nothing asks for less, held there: the
        // recorder's low latency would otherwise shrink it and hide what the period does to a
        // sample.
        writeFile(config + QStringLiteral("/pipewire/pipewire.conf.d/period.conf"),
                  "context.properties = { default.clock.quantum = 1024 "
                  "default.clock.min-quantum = 1024 }\n",
                  error) &&
        // The session manager watches the machine's devices and seats by default. The null
        // sink is all the tests play into, and the machine's sound cards are not ours to
        // open. Without a booted systemd (a container, a chroot) there are no seats to watch
        // either, and WirePlumber's logind monitor, which comes with its Bluetooth one, makes
        // it quit at start.
        writeFile(config + QStringLiteral("/wireplumber/main.lua.d/90-corvana-tests.lua"),
                  "alsa_monitor.enabled = false\n"
                  "v4l2_monitor.enabled = false\n"
                  "libcamera_monitor.enabled = false\n",
                  error) &&
        writeFile(config + QStringLiteral("/wireplumber/bluetooth.lua.d/90-corvana-tests.lua"),
                  "bluez_monitor.enabled = false\n", error);
}

// The result still belongs to m_daemons. It is null when all daemons run, and also for PulseAudio,
// which has none.
const QProcess *SoundServer::deadDaemon() {
    // Without an event loop, a process is seen to end only when asked.
    for (const auto &daemon : m_daemons)
        if (daemon->state() == QProcess::NotRunning || daemon->waitForFinished(0))
            return daemon.get();
    return nullptr;
}

// The zero waits let each process emit readyRead for output already in its pipe, and the handler
// from keepLog() appends it to m_log. That is why m_log is read only after them.
QString SoundServer::log() {
    for (const auto &daemon : m_daemons) daemon->waitForReadyRead(0);
    m_server.waitForReadyRead(0);
    const QString said = QString::fromLocal8Bit(m_log).trimmed();
    return said.isEmpty() ? QStringLiteral("(nothing)") : said;
}

// The order matters: the bus must accept connections before the others look for it, and the
// session manager needs PipeWire's socket. Each step therefore waits for the path that the daemon
// creates.
bool SoundServer::startPipeWireDaemons(QString *error) {
    if (!writePipeWireConfig(error)) return false;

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
        // Held by pointer because a QProcess cannot be moved and keepLog() has captured its
        // address; growth of the vector leaves it in place.
        auto process = std::make_unique<QProcess>();
        keepLog(*process);
        process->start(QString::fromLatin1(daemon.program), daemon.arguments);
        // An empty readyWhen, as for wireplumber, means that a launched process is enough here.
        // Whether it really works shows later, when start() gets the default sink set.
        const bool started =
            process->waitForStarted(StartTimeoutMs) &&
            (daemon.readyWhen.isEmpty() || waitForPath(daemon.readyWhen, *process));
        // Stored before the result is looked at, so that log() includes the output of a daemon
        // that failed and the destructor ends it.
        m_daemons.push_back(std::move(process));
        if (!started) {
            *error = QStringLiteral("%1 did not come up (%2); the daemons said: %3")
                         .arg(QString::fromLatin1(daemon.program), m_daemons.back()->errorString(),
                              log());
            return false;
        }
    }
    return true;
}

// Can be called again after stop() or crash() to bring the server back at the same address. It
// blocks until the sink is usable or the attempt has failed; on failure it fills *error, which
// must not be null, and stops the server.
bool SoundServer::start(QString *error) {
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary directory: ") + m_dir.errorString();
        return false;
    }
    // A QProcess that is still running cannot be started again. The log is cleared after this, so
    // an error quotes only the new run.
    stop();
    m_log.clear();
    const QString socket = m_dir.path() + QStringLiteral("/native");
    if (m_kind == Kind::PipeWire) {
        // Daemons from an earlier start() are kept, so a restart replaces only the PulseAudio side
        // of PipeWire.
        if (m_daemons.empty() && !startPipeWireDaemons(error)) {
            stop();
            return false;
        }
        m_server.start(QStringLiteral("pipewire-pulse"), {});
    } else {
        // With -n the server loads no default script, so the two modules given here are all it
        // starts with. It must not daemonize: as a direct child, it is the process that crash(),
        // freeze() and finishProcess() reach.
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

    // Ready once a client sees the null sink and it is the default. PipeWire keeps the default
    // in its session manager's metadata, which may come a little after its PulseAudio server.
    const QDeadlineTimer deadline(StartTimeoutMs);
    QByteArray sinks;
    QByteArray complaint;
    while (!deadline.hasExpired()) {
        // A dead process ends the wait at once instead of after the full timeout. The daemons are
        // asked only while the server itself is alive.
        const QProcess *dead =
            m_server.state() == QProcess::NotRunning || m_server.waitForFinished(0) ? &m_server
                                                                                    : deadDaemon();
        if (dead) {
            *error = QStringLiteral("%1 quit at start (%2 %3); it and its daemons said: %4")
                         .arg(dead->program(), dead->exitStatus() == QProcess::CrashExit
                                                   ? QStringLiteral("crashed, signal")
                                                   : QStringLiteral("exit status"))
                         .arg(dead->exitCode())
                         .arg(log());
            stop();
            return false;
        }
        // PipeWire usually takes two rounds: the first finds no sink and loads the module, the
        // next sees "rec" and makes it the default. Looking before loading keeps a second sink
        // from being added. A client call that fails is simply tried again in the next round, and
        // complaint holds the last reason.
        if (runClient(QStringLiteral("pactl"),
                      {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")},
                      5000, &sinks, &complaint)) {
            if (sinks.contains("rec")) {
                if (runClient(QStringLiteral("pactl"),
                              {QStringLiteral("set-default-sink"), QStringLiteral("rec")}, 5000,
                              nullptr, &complaint))
                    return true;
            } else if (m_kind == Kind::PipeWire) {
                // PipeWire's server takes its modules from a client, once it answers one.
                runClient(QStringLiteral("pactl"),
                          {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                           QStringLiteral("sink_name=rec"),
                           QStringLiteral("rate=%1").arg(RecordRate), QStringLiteral("channels=1")},
                          5000, nullptr, &complaint);
            }
        }
        QThread::msleep(50);
        // Passes the server's output on to m_log, as no event loop does so during this wait.
        m_server.waitForReadyRead(0);
    }
    *error = QStringLiteral(
                 "%1 did not come up within %2 s with the null sink as its default; "
                 "pactl said last: %3; the server said: %4")
                 .arg(m_server.program())
                 .arg(StartTimeoutMs / 1000)
                 .arg(QString::fromLocal8Bit(complaint).trimmed(), log());
    stop();
    return false;
}

// A process halted by freeze() does not act on SIGTERM until it continues, so without the thaw
// finishProcess() would wait out its 5 seconds and then kill it. The PipeWire daemons go on
// running for the next start().
void SoundServer::stop() {
    thaw();
    finishProcess(m_server);
}

SoundServer::~SoundServer() {
    stop();
    // Ends the daemons in reverse order of their start, so none loses the bus or the PipeWire
    // socket it uses before it is asked to quit.
    while (!m_daemons.empty()) {
        finishProcess(*m_daemons.back());
        m_daemons.pop_back();
    }
}

// SIGKILL gives the server no chance to close its connections in an orderly way or tidy up, and it
// works on a frozen server too. The wait makes sure the state is up to date on return.
void SoundServer::crash() {
    if (m_server.state() == QProcess::NotRunning) return;
    m_server.kill();
    m_server.waitForFinished(5000);
}

void SoundServer::freeze() {
    // The state check is essential: processId() is 0 when nothing runs, and kill() with 0 would
    // halt this process's whole group. A halted server keeps its socket and connections but
    // answers nothing, so clients hang rather than fail.
    if (m_server.state() != QProcess::NotRunning) ::kill(pid_t(m_server.processId()), SIGSTOP);
}

void SoundServer::thaw() {
    // SIGCONT does nothing to a process that is not halted, so stop() can call this without
    // knowing whether freeze() came before.
    if (m_server.state() != QProcess::NotRunning) ::kill(pid_t(m_server.processId()), SIGCONT);
}

// Changes the environment of the test process itself, for client code that runs inside it, so call
// it before that code reads these variables. An empty serverAddress selects this server;
// absentServerAddress() can be passed to get a connection that fails.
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
        // From a line holding application.name = "player", mid() leaves player" and chopped(1)
        // removes the closing quote.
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
        // The short listing separates its columns by tabs, with the name second. The empty piece
        // after the last newline has one field and is skipped.
        if (fields.size() > 1) names << QString::fromUtf8(fields[1]);
    }
    return names;
}

// Blocks until the client ends or timeoutMs passes. Both output pointers may be null. *output is
// set whenever the client finished, even with a failing status, and *errors only on failure, so a
// caller's earlier message survives a success.
bool SoundServer::runClient(const QString &program, const QStringList &arguments, int timeoutMs,
                            QByteArray *output, QByteArray *errors) const {
    QProcess client;
    client.setProcessEnvironment(m_environment);
    tieToThisProcess(client);
    const QStringList all = QStringList{QStringLiteral("-s"), address()} + arguments;
    client.start(program, all);
    if (!client.waitForFinished(timeoutMs)) {
        // The state tells the two failures apart: a client that could not be started is not
        // running, while one that got no answer, as from a frozen server, still is.
        if (errors)
            *errors = QStringLiteral("%1 %2: %3")
                          .arg(program, arguments.join(u' '),
                               client.state() == QProcess::NotRunning
                                   ? client.errorString()
                                   : QStringLiteral("no answer within %1 ms").arg(timeoutMs))
                          .toLocal8Bit();
        client.kill();
        client.waitForFinished(1000);
        return false;
    }
    if (output) *output = client.readAllStandardOutput();
    // Both are tested because the exit code means nothing for a client that crashed.
    const bool ok = client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
    if (!ok && errors)
        *errors = QStringLiteral("%1 %2: exit status %3: ")
                      .arg(program, arguments.join(u' '))
                      .arg(client.exitCode())
                      .toLocal8Bit() +
                  client.readAllStandardError().trimmed();
    return ok;
}

}  // namespace corvana::testing
