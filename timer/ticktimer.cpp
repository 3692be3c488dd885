// SPDX-License-Identifier: MIT
#include "ticktimer.h"

#include <algorithm>

namespace corvana {
namespace {

constexpr std::int64_t Ms = 1'000'000;
// How late a repeating wake-up may come and still count as on time: more
// than a wake's usual lateness, less than anyone sees on the display.
constexpr std::int64_t OnTimeNs = 5 * Ms;

std::int64_t wholeMs(std::int64_t ns) { return (ns + Ms - 1) / Ms; }

}  // namespace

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
    return std::clamp<std::int64_t>(wholeMs(m_schedule.nextDeadline() - nowNs), 0,
                                    wholeMs(m_schedule.intervalNs()));
}

std::int64_t TickTimer::rearmMs(std::int64_t nowNs, std::int64_t armedMs) const {
    // Since the deadline of the last tick taken (or the start).
    const std::int64_t late = nowNs - (m_schedule.nextDeadline() - m_schedule.intervalNs());
    if (armedMs == wholeMs(m_schedule.intervalNs()) && late >= 0 && late < OnTimeNs) return armedMs;
    return waitMs(nowNs);
}

}  // namespace corvana
