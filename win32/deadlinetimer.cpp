// SPDX-License-Identifier: MIT
#include "deadlinetimer.h"

#include <algorithm>
#include <utility>

#include "interrupttime.h"

namespace corvana::win32 {

DeadlineTimer::DeadlineTimer(HWND window, UINT_PTR id, unsigned intervalMs, Missed missed,
                             std::function<void()> tick)
    : m_window(window),
      m_id(id),
      m_tick(std::move(tick)),
      m_ticks(std::int64_t{intervalMs} * 1'000'000, missed) {}

void DeadlineTimer::setEnabled(bool enabled) {
    const std::int64_t now = interruptTimeNs();
    if (!m_ticks.setEnabled(enabled, now)) return;
    if (enabled)
        arm(now);
    else
        KillTimer(m_window, m_id);
}

void DeadlineTimer::wake() {
    if (m_ticks.deliver(interruptTimeNs(), m_tick)) arm(interruptTimeNs());
}

void DeadlineTimer::arm(std::int64_t nowNs) {
    // SetTimer itself takes nothing below 10 ms.
    const auto ms =
        static_cast<UINT>(std::max<std::int64_t>(m_ticks.waitMs(nowNs), USER_TIMER_MINIMUM));
    SetTimer(m_window, m_id, ms, nullptr);
}

}  // namespace corvana::win32
