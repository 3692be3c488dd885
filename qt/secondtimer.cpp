// SPDX-License-Identifier: MIT
#include "secondtimer.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

namespace corvana {
namespace {

using std::chrono::nanoseconds;

// Nanoseconds on a clock that counts the time the machine sleeps, where
// there is one to read; the wake-ups and the schedule both use it.
std::int64_t nowNs() {
#if defined(Q_OS_LINUX)
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
#else
    return std::chrono::duration_cast<nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

}  // namespace

SecondTimer::SecondTimer(QObject *parent, Wake wake) : QObject(parent) {
#if defined(Q_OS_LINUX)
    if (wake == Wake::TimerFd) m_fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SecondTimer::woken);
        return;
    }
#else
    Q_UNUSED(wake);
#endif
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &SecondTimer::woken);
}

SecondTimer::~SecondTimer() {
#if defined(Q_OS_LINUX)
    if (m_fd >= 0) {
        delete m_notifier;
        close(m_fd);
    }
#endif
}

void SecondTimer::setInterval(std::chrono::milliseconds interval) { m_interval = interval; }

void SecondTimer::setEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (!enabled) {
        disarm();
        return;
    }
    ++m_run;
    m_schedule = TickSchedule(nanoseconds(m_interval).count());
    m_schedule.start(nowNs());
    arm();
}

nanoseconds SecondTimer::remainingTime() const {
    if (!m_enabled) return nanoseconds(-1);
        // What is armed, rather than what the schedule says is due: the two
        // differ exactly when the wake has gone wrong.
#if defined(Q_OS_LINUX)
    if (m_fd >= 0) {
        itimerspec spec{};
        timerfd_gettime(m_fd, &spec);
        return nanoseconds(std::int64_t(spec.it_value.tv_sec) * 1'000'000'000 +
                           spec.it_value.tv_nsec);
    }
#endif
    return std::chrono::milliseconds(std::max(0, m_timer->remainingTime()));
}

void SecondTimer::arm() {
    const std::int64_t deadline = m_schedule.nextDeadline();
#if defined(Q_OS_LINUX)
    if (m_fd >= 0) {
        // Absolute, so that a wake which is itself late cannot push the
        // following one off the run's grid; a deadline already past fires
        // at once.
        itimerspec spec{};
        spec.it_value.tv_sec = deadline / 1'000'000'000;
        spec.it_value.tv_nsec = deadline % 1'000'000'000;
        timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr);
        return;
    }
#endif
    // Rounded up: a wake before the deadline would only have to sleep again.
    const std::int64_t left = std::max<std::int64_t>(0, deadline - nowNs());
    m_timer->start(std::chrono::milliseconds((left + 999'999) / 1'000'000));
}

void SecondTimer::disarm() {
#if defined(Q_OS_LINUX)
    if (m_fd >= 0) {
        const itimerspec off{};
        timerfd_settime(m_fd, 0, &off, nullptr);
        return;
    }
#endif
    m_timer->stop();
}

void SecondTimer::woken() {
#if defined(Q_OS_LINUX)
    if (m_fd >= 0) {
        // Empties the fd so the notifier goes quiet; which timeouts are due
        // is the clock's business, not the expiry count's.
        std::uint64_t expiries = 0;
        [[maybe_unused]] const auto got = read(m_fd, &expiries, sizeof expiries);
    }
#endif
    const std::uint64_t run = m_run;
    const auto sameRun = [this, run] { return m_enabled && m_run == run; };
    deliverDueTicks(
        m_schedule, nowNs(), [this] { Q_EMIT timeout(); }, sameRun);
    if (sameRun()) arm();
}

}  // namespace corvana
