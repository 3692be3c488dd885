// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "tickschedule.h"

namespace corvana {

// What a periodic timer kept to real time decides, apart from how the system
// wakes it: whether it runs, which run it is in, when it wants to be woken
// and which ticks a wake delivers. A front end reads the clock, arms its
// wake-up for waitMs() after setEnabled() or deliver() asks for it, and
// disarms it when setEnabled() turns the timer off.
//
// Enabling an enabled timer changes nothing; enabling a disabled one starts
// a fresh full interval; a disabled timer delivers nothing, not even a tick
// that fell due before it was disabled.
class TickTimer {
public:
    // What a late wake does with the ticks it missed: deliver each one, or
    // deliver one for them all.
    enum class Missed { Deliver, Drop };

    explicit TickTimer(std::int64_t intervalNs, Missed missed = Missed::Deliver)
        : m_intervalNs(intervalNs), m_schedule(intervalNs), m_missed(missed) {}

    // Takes effect when the timer is next enabled.
    void setInterval(std::int64_t intervalNs) { m_intervalNs = intervalNs; }
    std::int64_t intervalNs() const { return m_intervalNs; }

    // True when this changed the state: the front end then arms (on) or
    // disarms (off) its wake-up.
    bool setEnabled(bool enabled, std::int64_t nowNs);
    bool enabled() const { return m_enabled; }

    // Whole milliseconds from `nowNs` to the next tick, rounded up, and never
    // more than an interval: a wake before the deadline would only have to
    // sleep again. 0 when the tick is due.
    std::int64_t waitMs(std::int64_t nowNs) const;

    // For a wake-up that repeats by itself at the period it was last set to
    // (`armedMs`, 0 for none), as a window timer does: the period to set it
    // to after a wake at `nowNs`, or armedMs when it may stay. One that
    // repeats at the interval and came on time stays, so the system is not
    // asked again on every tick; one that came early or late, or was set
    // short to catch up, is set for the next deadline.
    std::int64_t rearmMs(std::int64_t nowNs, std::int64_t armedMs) const;

    // The absolute deadline of the next tick, for wake-ups that take one.
    std::int64_t nextDeadline() const { return m_schedule.nextDeadline(); }

    // A wake at `nowNs`: runs `tick` for what is due, one after the other,
    // and stops as soon as a tick disables the timer or restarts it (a run
    // that ended on one of them; the restarted run's ticks are its own).
    // True when the same run goes on and the front end re-arms its wake-up.
    template <typename Tick>
    bool deliver(std::int64_t nowNs, Tick &&tick);

private:
    bool sameRun(std::uint64_t run) const { return m_enabled && m_run == run; }

    std::int64_t m_intervalNs;
    TickSchedule m_schedule;
    Missed m_missed;
    bool m_enabled = false;
    // Counts the enablings, so that a tick which disables and enables the
    // timer again ends the delivery of the earlier run's missed ticks.
    std::uint64_t m_run = 0;
};

template <typename Tick>
bool TickTimer::deliver(std::int64_t nowNs, Tick &&tick) {
    // A wake already on its way when the timer was switched off.
    if (!m_enabled) return false;
    const std::uint64_t run = m_run;
    if (m_missed == Missed::Deliver)
        deliverDueTicks(m_schedule, nowNs, tick, [this, run] { return sameRun(run); });
    else if (m_schedule.takeDue(nowNs) > 0)
        tick();
    return sameRun(run);
}

}  // namespace corvana
