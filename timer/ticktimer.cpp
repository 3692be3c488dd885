// SPDX-License-Identifier: MIT
#include "ticktimer.h"

#include <algorithm>

namespace corvana {

bool TickTimer::setEnabled(bool enabled, std::int64_t nowNs) {
    if (enabled == m_enabled) return false;
    m_enabled = enabled;
    if (enabled) {
        ++m_run;
        m_schedule = TickSchedule(m_intervalNs);
        m_schedule.start(nowNs);
    }
    return true;
}

std::int64_t TickTimer::waitMs(std::int64_t nowNs) const {
    constexpr std::int64_t Ms = 1'000'000;
    const std::int64_t left = m_schedule.nextDeadline() - nowNs;
    return std::clamp<std::int64_t>((left + Ms - 1) / Ms, 0,
                                    (m_schedule.intervalNs() + Ms - 1) / Ms);
}

}  // namespace corvana
