// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>

#include "tickschedule.h"

class QSocketNotifier;
class QTimer;

namespace corvana {

// The countdown's one-second timer, kept to real time: its k-th timeout is
// due k intervals after it was enabled, on a clock that goes on while the
// process is stopped or the machine sleeps (CLOCK_BOOTTIME on Linux). A wake
// that comes late emits every timeout that was missed, one after the other,
// and stops as soon as a handler disables the timer; the next wake is armed
// at the following whole interval of the run, not an interval after the
// late one.
//
// Enabling an enabled timer changes nothing; enabling a disabled one starts
// a fresh full interval; a disabled timer emits nothing, not even a timeout
// that fell due before it was disabled.
class SecondTimer : public QObject {
    Q_OBJECT

public:
    // What wakes the timer at each deadline.
    enum class Wake {
        // A timerfd on CLOCK_BOOTTIME armed with the absolute deadline, which
        // also fires as soon as the machine resumes (Linux); elsewhere, or
        // where the kernel refuses one, the same as QtTimer.
        TimerFd,
        // A precise single-shot QTimer re-armed at each deadline; after a
        // suspend it fires late, and the missed timeouts are caught up then.
        QtTimer,
    };

    explicit SecondTimer(QObject *parent = nullptr, Wake wake = Wake::TimerFd);
    ~SecondTimer() override;
    SecondTimer(const SecondTimer &) = delete;
    SecondTimer &operator=(const SecondTimer &) = delete;

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // 1 s unless set; a new interval takes effect when the timer is next
    // enabled.
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const { return m_interval; }

    // The wake this timer really uses (TimerFd may have fallen back).
    Wake wake() const { return m_fd >= 0 ? Wake::TimerFd : Wake::QtTimer; }

    // Until the wake armed for the next timeout, 0 when that is overdue;
    // -1 ns when the timer is disabled.
    std::chrono::nanoseconds remainingTime() const;

Q_SIGNALS:
    void timeout();

private:
    void arm();
    void disarm();
    void woken();

    std::chrono::milliseconds m_interval{1000};
    TickSchedule m_schedule{std::chrono::nanoseconds(m_interval).count()};
    bool m_enabled = false;
    // Counts the enablings, so that a handler which disables and enables the
    // timer again ends the delivery of the earlier run's missed timeouts.
    std::uint64_t m_run = 0;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
};

}  // namespace corvana
