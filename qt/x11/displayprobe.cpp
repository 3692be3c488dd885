// SPDX-License-Identifier: MIT
#include "displayprobe.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <cstring>

#include "escapedtext.h"
#include "platformplugins.h"
#include "readerscharset.h"

namespace corvana::qt {
namespace {

// The value of Qt's -display option, which Qt takes with one dash or two,
// or an empty array.
QByteArray displayOption(int argc, char **argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-') continue;
        if (arg[1] == '-') ++arg;
        if (std::strcmp(arg + 1, "display") == 0) return argv[i + 1];
    }
    return {};
}

// A name from the environment or the command line, as a message shows it:
// nothing in it reaches the terminal as an escape sequence.
std::string shown(const QByteArray &name) {
    return escaped(name.toStdString(), readersCharset(), 200);
}

bool socketAnswers(const QByteArray &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.constData(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers =
        connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

// Why the Wayland display cannot be opened, or an empty string when it can.
std::string waylandFailure(bool chosen) {
    // A compositor that starts its client hands over a connected socket.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) return {};
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty()) {
        // Qt only turns to Wayland by itself in a Wayland session.
        if (!chosen && qgetenv("XDG_SESSION_TYPE") != "wayland")
            return "WAYLAND_DISPLAY is not set";
        name = "wayland-0";  // the Wayland client library's default
    }
    QByteArray path = name;
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return "Wayland display \"" + shown(name) +
                   "\" cannot be found: XDG_RUNTIME_DIR is not set";
        path = runtime + '/' + name;
    }
    if (socketAnswers(path)) return {};
    return "Wayland display \"" + shown(path) + "\" cannot be opened";
}

// Why an X server that answered refused the connection, for a hint at the
// likeliest cause: XWayland servers (mutter's, KWin's) let in only clients
// with their cookie.
std::string xAuthorityHint() {
    const QByteArray file = qgetenv("XAUTHORITY");
    if (file.isEmpty()) {
        const QByteArray home = qgetenv("HOME");
        if (home.isEmpty() || access((home + "/.Xauthority").constData(), R_OK) != 0)
            return "XAUTHORITY is not set";
        return {};
    }
    if (access(file.constData(), R_OK) != 0)
        return "the XAUTHORITY file \"" + shown(file) + "\" cannot be read";
    return {};
}

// Connects as xcb_connect does. libxcb writes the reason of a server that
// refuses the connection ("Authorization required, ...") to stderr by itself;
// it is taken instead, to go into the program's own one line.
xcb_connection_t *connectX(const char *display, std::string &refusal) {
    // With no stderr open there is nothing to keep clean.
    if (fcntl(STDERR_FILENO, F_GETFD) < 0) return xcb_connect(display, nullptr);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return xcb_connect(display, nullptr);
    const int savedErr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (savedErr >= 0) dup2(pipeFds[1], STDERR_FILENO);
    xcb_connection_t *connection = xcb_connect(display, nullptr);
    if (savedErr >= 0) {
        dup2(savedErr, STDERR_FILENO);
        ::close(savedErr);
    }
    ::close(pipeFds[1]);
    char text[512];
    const ssize_t n = read(pipeFds[0], text, sizeof text);
    ::close(pipeFds[0]);
    if (n > 0) refusal.assign(text, std::size_t(n));
    while (!refusal.empty() && (refusal.back() == '\n' || refusal.back() == '\0'))
        refusal.pop_back();
    return connection;
}

}  // namespace

DisplayProbe::DisplayProbe(int argc, char **argv) {
    const QByteArray chosen = chosenPlatform(argc, argv);
    bool x = chosen.isEmpty(), wayland = chosen.isEmpty();
    // A list of platforms to try in turn, each with its options: "wayland;xcb:arg".
    for (const QByteArray &entry : chosen.split(';')) {
        const QByteArray name = entry.split(':').first().trimmed();
        if (name.isEmpty()) continue;
        if (name == "xcb")
            x = true;
        else if (name.startsWith("wayland"))
            wayland = true;
        else
            return;  // one that needs no display of either kind
    }

    std::string failures;
    if (x) {
        QByteArray display = displayOption(argc, argv);
        if (display.isEmpty()) display = qgetenv("DISPLAY");
        if (display.isEmpty()) {
            failures = "DISPLAY is not set";
        } else {
            std::string refusal;
            m_x = connectX(display.constData(), refusal);
            // xcb hands back an error object, never null, when it cannot connect.
            if (xcb_connection_has_error(m_x) == 0) {
                m_opened = Opened::X;
                return;
            }
            close();
            failures = "X display \"" + shown(display) + "\" cannot be opened";
            // The server's own words, which a hostile one may fill with anything.
            refusal = shown(QByteArray::fromStdString(refusal));
            if (!refusal.empty()) {
                const std::string hint = xAuthorityHint();
                failures += " (" + refusal + (hint.empty() ? "" : ": " + hint) + ")";
            }
            m_xFailure = failures;
        }
    }
    if (wayland) {
        const std::string failure = waylandFailure(!chosen.isEmpty());
        if (failure.empty()) {
            m_opened = Opened::Wayland;
            // Running on Wayland for want of X loses TOP: a surprise, where
            // the session has an X server, that the user is told of.
            if (chosen.isEmpty() && !m_xFailure.empty())
                m_note = m_xFailure +
                         ", so the timer runs on Wayland, where TOP cannot keep it above "
                         "other windows";
            return;
        }
        failures += (failures.empty() ? "" : " and ") + failure;
    }
    m_opened = Opened::None;
    m_failure = "cannot open a display: " + failures;
}

DisplayProbe::~DisplayProbe() { close(); }

void DisplayProbe::close() {
    if (m_x) xcb_disconnect(m_x);
    m_x = nullptr;
}

}  // namespace corvana::qt
