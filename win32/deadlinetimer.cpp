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
      m_missed(missed),
      m_tick(std::move(tick)),
      m_schedule(std::int64_t{intervalMs} * 1'000'000) {}

void DeadlineTimer::setEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    ++m_run;
    if (enabled) {
        const std::int64_t now = interruptTimeNs();
        m_schedule.start(now);
        arm(now);
    } else {
        KillTimer(m_window, m_id);
    }
}

void DeadlineTimer::wake() {
    if (!m_enabled) {
        // A WM_TIMER already queued when the timer was switched off.
        return;
    }
    const unsigned run = m_run;
    const auto same = [this, run] { return m_enabled && m_run == run; };
    const std::int64_t now = interruptTimeNs();
    if (m_missed == Missed::Deliver) {
        deliverDueTicks(m_schedule, now, m_tick, same);
    } else if (m_schedule.takeDue(now) > 0) {
        m_tick();
    }
    if (same()) arm(interruptTimeNs());
}

void DeadlineTimer::arm(std::int64_t nowNs) {
    // Rounded up, so the wake never comes before the deadline on a clock of
    // whole milliseconds; SetTimer itself takes nothing below 10 ms.
    const std::int64_t left = m_schedule.nextDeadline() - nowNs;
    const auto ms = static_cast<UINT>(std::clamp<std::int64_t>(
        (left + 999'999) / 1'000'000, USER_TIMER_MINIMUM, m_schedule.intervalNs() / 1'000'000));
    SetTimer(m_window, m_id, ms, nullptr);
}

}  // namespace corvana::win32
