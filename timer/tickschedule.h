// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace corvana {

// The deadlines of a periodic timer that must stay exact to real time: tick
// k is due k whole intervals after the timer was enabled, whatever happened
// in between. Times are nanoseconds on a clock that keeps counting while the
// process is stopped or the machine sleeps (CLOCK_BOOTTIME, the interrupt
// time on Windows); the front end arms its wake-up at nextDeadline() and, on
// every wake, runs the handler once for each tick takeDue() reports.
//
// A wake that comes late (a frozen process, a resume from suspend) thus
// delivers every tick that was missed, and the following deadline stays on
// the run's whole-second grid instead of sliding with the late wake.
class TickSchedule {
public:
    explicit TickSchedule(std::int64_t intervalNs) : m_intervalNs(intervalNs) {}

    // The timer is enabled at `nowNs`: its first tick is due one interval later.
    void start(std::int64_t nowNs);

    // The ticks due by `nowNs` that were not taken yet; they count as taken.
    // 0 before the next deadline, or when the clock reads earlier than the start.
    std::uint64_t takeDue(std::int64_t nowNs);

    // When the first tick not taken yet is due.
    std::int64_t nextDeadline() const;

    std::int64_t intervalNs() const { return m_intervalNs; }

private:
    std::int64_t m_intervalNs;
    std::int64_t m_startNs = 0;
    std::uint64_t m_taken = 0;
};

// Runs `tick` once for each tick of `schedule` due by `nowNs`, one after the
// other, and stops as soon as `enabled` says the timer was switched off (a
// run that ended on one of them). Ticks cut off that way count as taken.
template <typename Tick, typename Enabled>
void deliverDueTicks(TickSchedule &schedule, std::int64_t nowNs, Tick &&tick, Enabled &&enabled) {
    for (std::uint64_t due = schedule.takeDue(nowNs); due > 0 && enabled(); --due) tick();
}

}  // namespace corvana
