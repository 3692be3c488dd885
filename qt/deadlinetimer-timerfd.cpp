// SPDX-License-Identifier: MIT
// The wake-up of DeadlineTimer on Linux: a timerfd on CLOCK_BOOTTIME armed
// with the absolute deadline, which also fires as soon as the machine
// resumes. Where the kernel refuses one (no descriptor left), a precise
// single-shot QTimer on the same clock takes its place.
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <optional>

#include "deadlinetimer.h"

namespace corvana::qt {

struct DeadlineTimer::Wake {
    int fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    std::optional<QSocketNotifier> notifier;
    std::optional<QTimer> fallback;

    ~Wake() {
        notifier.reset();
        if (fd >= 0) close(fd);
    }
};

DeadlineTimer::DeadlineTimer(QObject *parent) : QObject(parent), m_wake(std::make_unique<Wake>()) {
    if (m_wake->fd >= 0) {
        m_wake->notifier.emplace(qintptr(m_wake->fd), QSocketNotifier::Read);
        connect(&*m_wake->notifier, &QSocketNotifier::activated, this, [this] {
            // Empties the fd so the notifier goes quiet; which timeouts are
            // due is the clock's business, not the expiry count's.
            std::uint64_t expiries = 0;
            [[maybe_unused]] const auto got = read(m_wake->fd, &expiries, sizeof expiries);
            woken();
        });
        return;
    }
    QTimer &timer = m_wake->fallback.emplace();
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &DeadlineTimer::woken);
}

DeadlineTimer::~DeadlineTimer() = default;

std::int64_t DeadlineTimer::now() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void DeadlineTimer::arm() {
    if (m_wake->fallback) {
        m_wake->fallback->start(std::chrono::milliseconds(m_ticks.waitMs(now())));
        return;
    }
    // Absolute, so that a wake which is itself late cannot push the
    // following one off the run's grid; a deadline already past fires at
    // once.
    const std::int64_t deadline = m_ticks.nextDeadline();
    itimerspec spec{};
    spec.it_value.tv_sec = deadline / 1'000'000'000;
    spec.it_value.tv_nsec = deadline % 1'000'000'000;
    timerfd_settime(m_wake->fd, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void DeadlineTimer::disarm() {
    if (m_wake->fallback) {
        m_wake->fallback->stop();
        return;
    }
    const itimerspec off{};
    timerfd_settime(m_wake->fd, 0, &off, nullptr);
}

}  // namespace corvana::qt
