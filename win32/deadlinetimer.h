// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <functional>

#include "ticktimer.h"

namespace corvana::win32 {

// A periodic window timer whose ticks stay on the grid of real time from the
// moment it was enabled. A WM_TIMER is only a wake-up: each one is armed for
// the next deadline, and wake() lets the clock say which ticks are due. A
// wake that comes late (a busy or frozen program, a resume from sleep)
// either delivers every missed tick or just one, as the timer was made.
class DeadlineTimer {
public:
    using Missed = TickTimer::Missed;

    DeadlineTimer(HWND window, UINT_PTR id, unsigned intervalMs, Missed missed,
                  std::function<void()> tick);

    // Enabling an enabled timer, or disabling a disabled one, changes nothing;
    // enabling starts a fresh interval.
    void setEnabled(bool enabled);
    bool enabled() const { return m_ticks.enabled(); }
    UINT_PTR id() const { return m_id; }

    // Called on this timer's WM_TIMER and after a resume: runs the tick for
    // what is due by now and arms the next wake-up.
    void wake();

private:
    void arm(std::int64_t nowNs);

    HWND m_window;
    UINT_PTR m_id;
    std::function<void()> m_tick;
    TickTimer m_ticks;
};

}  // namespace corvana::win32
