// SPDX-License-Identifier: MIT
#include "endonsignal.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <csignal>

namespace corvana::qt {

namespace {

constexpr int EndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler's end of the pair: writing a byte is all a handler may safely do.
volatile std::sig_atomic_t writeEnd = -1;

extern "C" void onEndingSignal(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // Full (the loop has not read the last one yet): that one ends it already.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

}  // namespace

EndOnSignal::EndOnSignal() {
    int ends[2];
    // Without the pair the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) return;
    m_read = ends[0];
    writeEnd = ends[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_read, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &EndOnSignal::onSignal);

    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: each handler serves once, so the same signal sent again
    // ends the program at once if ending it cleanly hangs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : EndingSignals) {
        struct sigaction before = {};
        // A signal ignored when the program started (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        if (::sigaction(signal, &action, nullptr) == 0) m_handled.push_back(signal);
    }
}

EndOnSignal::~EndOnSignal() {
    for (const int signal : m_handled) std::signal(signal, SIG_DFL);
    if (m_caught != 0) std::raise(m_caught);
    m_notifier.reset();
    if (m_read >= 0) {
        ::close(writeEnd);
        ::close(m_read);
    }
}

void EndOnSignal::onSignal() {
    unsigned char byte = 0;
    if (::read(m_read, &byte, 1) != 1 || m_caught != 0) return;
    m_caught = byte;
    // exit(), not quit(): it also ends the warning box's loop, and asks no
    // window whether it may close.
    QCoreApplication::exit(0);
}

}  // namespace corvana::qt
