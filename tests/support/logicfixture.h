// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QtTest>
#include <initializer_list>

#include "alarm.h"
#include "buttons.h"
#include "fakewindow.h"
#include "keyentry.h"
#include "timerstate.h"

namespace corvana {

// What QCOMPARE prints for a state that differs (found by argument lookup).
inline char *toString(const TTimerState &s) {
    QStringList digits;
    for (std::uint16_t d : s.Digits) digits << QString::number(d);
    return qstrdup(
        qPrintable(QStringLiteral("Digits=[%1] SecsLeft=%2 SecsSet=%3 Running=%4 Alarming=%5 "
                                  "BlinkCount=%6 OnTop=%7")
                       .arg(digits.join(u','))
                       .arg(s.SecsLeft)
                       .arg(s.SecsSet)
                       .arg(s.Running)
                       .arg(s.Alarming)
                       .arg(s.BlinkCount)
                       .arg(s.OnTop)));
}

}  // namespace corvana

namespace corvana::testing {

// Types a sequence of keys, one release each: digits, and "\r" for Enter.
inline void typeDigits(FakeWindow &w, const char *digits) {
    for (const char *c = digits; *c; ++c) ProcessKey(w, static_cast<std::uint16_t>(*c));
}

// One tick of whichever timer, delivered only while the fake has it on, as a
// real timer would.
inline bool tickSec(FakeWindow &w) {
    if (!w.secEnabled) return false;
    TimerSecTimer(w);
    return true;
}
inline bool tickBeep(FakeWindow &w) {
    if (!w.beepEnabled) return false;
    TimerBeepTimer(w);
    return true;
}

// Runs the one-second timer until it stops; returns the number of ticks.
inline unsigned runToEnd(FakeWindow &w) {
    unsigned ticks = 0;
    while (tickSec(w)) ++ticks;
    return ticks;
}

inline QString qs(const std::string &s) { return QString::fromStdString(s); }

}  // namespace corvana::testing
