// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "ticktimer.h"

namespace corvana::win32 {

// A periodic window timer whose ticks stay on the grid of real time from the
// moment it was enabled. A WM_TIMER is only a wake-up, and wake() lets the
// clock say which ticks are due; the window timer repeats at the interval
// while its wakes come on time, and is set for the next deadline when one
// comes early or late. A wake that comes late (a busy or frozen program, a
// resume from sleep) either delivers every missed tick or just one, as the
// timer was made.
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
    // Sets the window timer to repeat every `ms`.
    void arm(std::int64_t ms);

    HWND m_window;
    UINT_PTR m_id;
    std::function<void()> m_tick;
    TickTimer m_ticks;
    // What the window timer repeats at; 0 while it is killed.
    std::int64_t m_armedMs = 0;
};

}  // namespace corvana::win32
