// SPDX-License-Identifier: MIT
#include "deadlinetimer.h"

namespace corvana::qt {

// Passes switching and wake-ups to m_ticks, whose answers decide whether the system's wake-up is
// armed, stopped or left alone.
void DeadlineTimer::setInterval(std::chrono::milliseconds interval) {
    m_interval = interval;
    m_ticks.setInterval(std::chrono::nanoseconds(interval).count());
}

void DeadlineTimer::setEnabled(bool enabled) {
    if (!m_ticks.setEnabled(enabled, now())) return;
    if (enabled)
        arm();
    else
        disarm();
}

void DeadlineTimer::woken() {
    // A timeout handler may disable the timer, so whether to arm again is decided only after
    // deliver returns.
    if (m_ticks.deliver(now(), [this] { Q_EMIT timeout(); })) arm();
}

}  // namespace corvana::qt
