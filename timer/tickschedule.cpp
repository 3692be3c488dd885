// SPDX-License-Identifier: MIT
#include "tickschedule.h"

namespace corvana {

void TickSchedule::start(std::int64_t nowNs) {
    m_startNs = nowNs;
    m_taken = 0;
}

std::uint64_t TickSchedule::takeDue(std::int64_t nowNs) {
    if (nowNs < m_startNs) return 0;
    // Counted from the start, not from the last wake, so lateness never adds up.
    const auto elapsed = static_cast<std::uint64_t>((nowNs - m_startNs) / m_intervalNs);
    if (elapsed <= m_taken) return 0;
    const std::uint64_t due = elapsed - m_taken;
    m_taken = elapsed;
    return due;
}

std::int64_t TickSchedule::nextDeadline() const {
    return m_startNs + static_cast<std::int64_t>(m_taken + 1) * m_intervalNs;
}

}  // namespace corvana
