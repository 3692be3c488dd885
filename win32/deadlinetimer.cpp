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
    if (enabled) {
        arm(m_ticks.waitMs(now));
    } else {
        KillTimer(m_window, m_id);
        m_armedMs = 0;
    }
}

void DeadlineTimer::wake() {
    if (!m_ticks.deliver(interruptTimeNs(), m_tick)) return;
    // A window timer repeats by itself: on time, it is left alone. Setting
    // it is a request to the window system, which under Wine wakes the
    // program once more on every tick.
    const std::int64_t ms = m_ticks.rearmMs(interruptTimeNs(), m_armedMs);
    if (ms != m_armedMs) arm(ms);
}

void DeadlineTimer::arm(std::int64_t ms) {
    // SetTimer itself takes nothing below 10 ms.
    m_armedMs = std::max<std::int64_t>(ms, USER_TIMER_MINIMUM);
    SetTimer(m_window, m_id, static_cast<UINT>(m_armedMs), nullptr);
}

}  // namespace corvana::win32
