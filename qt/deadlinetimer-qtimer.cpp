// SPDX-License-Identifier: MIT
// The wake-up of DeadlineTimer where the system offers nothing better: a
// precise single-shot QTimer re-armed at each deadline. After a suspend it
// fires late, and the missed timeouts are caught up then.
#include <QTimer>

#include "deadlinetimer.h"

namespace corvana::qt {

struct DeadlineTimer::Wake {
    QTimer timer;
};

DeadlineTimer::DeadlineTimer(QObject *parent) : QObject(parent), m_wake(std::make_unique<Wake>()) {
    m_wake->timer.setSingleShot(true);
    m_wake->timer.setTimerType(Qt::PreciseTimer);
    connect(&m_wake->timer, &QTimer::timeout, this, &DeadlineTimer::woken);
}

DeadlineTimer::~DeadlineTimer() = default;

std::int64_t DeadlineTimer::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void DeadlineTimer::arm() { m_wake->timer.start(std::chrono::milliseconds(m_ticks.waitMs(now()))); }

void DeadlineTimer::disarm() { m_wake->timer.stop(); }

}  // namespace corvana::qt
