// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <memory>

#include "ticktimer.h"

namespace corvana::qt {

// The countdown's one-second timer, kept to real time: its k-th timeout is
// due k intervals after it was enabled, on a clock that goes on while the
// process is stopped or the machine sleeps where the system has one
// (CLOCK_BOOTTIME on Linux). A wake that comes late emits every timeout that
// was missed, one after the other, and stops as soon as a handler disables
// the timer; the next wake is armed at the following whole interval of the
// run, not an interval after the late one.
//
// Enabling an enabled timer changes nothing; enabling a disabled one starts
// a fresh full interval; a disabled timer emits nothing, not even a timeout
// that fell due before it was disabled.
//
// How the system wakes it lives in a file of its own per system: a timerfd
// on Linux (deadlinetimer-timerfd.cpp), a precise QTimer elsewhere
// (deadlinetimer-qtimer.cpp).
class DeadlineTimer : public QObject {
    Q_OBJECT

public:
    explicit DeadlineTimer(QObject *parent = nullptr);
    ~DeadlineTimer() override;
    DeadlineTimer(const DeadlineTimer &) = delete;
    DeadlineTimer &operator=(const DeadlineTimer &) = delete;

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_ticks.enabled(); }

    // 1 s unless set; a new interval takes effect when the timer is next
    // enabled.
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const { return m_interval; }

Q_SIGNALS:
    void timeout();

private:
    // The system's wake-up; defined by the file of the system.
    struct Wake;

    // Nanoseconds on the clock the wake-up follows.
    static std::int64_t now();
    void arm();
    void disarm();
    // Called by the wake-up: delivers what is due and arms the next one.
    void woken();

    std::chrono::milliseconds m_interval{1000};
    TickTimer m_ticks{std::chrono::nanoseconds(m_interval).count()};
    std::unique_ptr<Wake> m_wake;
};

}  // namespace corvana::qt
