// SPDX-License-Identifier: MIT
// The one-second timer kept to real time, with both of its wakes and a short
// interval. A GUI thread blocked by a sleep stands in for a stopped process:
// the clock goes on and the timeouts fall due without being delivered.
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include "secondtimer.h"

using namespace corvana;
using namespace std::chrono_literals;
using Wake = SecondTimer::Wake;

Q_DECLARE_METATYPE(corvana::SecondTimer::Wake)

namespace {

// A timer with the wake of the current row, counting its timeouts.
struct Counted {
    SecondTimer timer;
    int timeouts = 0;

    Counted(Wake wake, std::chrono::milliseconds interval) : timer(nullptr, wake) {
        timer.setInterval(interval);
        QObject::connect(&timer, &SecondTimer::timeout, [this] { ++timeouts; });
    }
};

}  // namespace

class TestSecondTimer : public QObject {
    Q_OBJECT

    void wakes() {
        QTest::addColumn<Wake>("wake");
#ifdef Q_OS_LINUX
        QTest::newRow("timerfd") << Wake::TimerFd;
#endif
        QTest::newRow("QTimer") << Wake::QtTimer;
    }

private Q_SLOTS:
    void wakeAsAsked_data() { wakes(); }
    void wakeAsAsked() {
        // Otherwise the timerfd rows below would test the fallback twice.
        QFETCH(Wake, wake);
        QCOMPARE(SecondTimer(nullptr, wake).wake(), wake);
    }

    void catchesUpEveryMissedTimeoutOnTheGrid_data() { wakes(); }
    void catchesUpEveryMissedTimeoutOnTheGrid() {
        QFETCH(Wake, wake);
        Counted c(wake, 100ms);
        c.timer.setEnabled(true);
        // Started after the timer, so the grid it gives is never early.
        QElapsedTimer clock;
        clock.start();
        QThread::msleep(350);
        QTRY_VERIFY(c.timeouts >= 3);
        // The next deadline is the run's next whole interval, not an interval
        // after the late wake.
        const auto elapsed = std::chrono::nanoseconds(clock.nsecsElapsed());
        const auto remaining = c.timer.remainingTime();
        const auto onGrid = std::max(0ns, (c.timeouts + 1) * 100ms - elapsed);
        QVERIFY2(remaining <= onGrid + 2ms,
                 qPrintable(QString("%1 timeouts after %2 ms, next in %3 ms")
                                .arg(c.timeouts)
                                .arg(elapsed.count() / 1e6)
                                .arg(remaining.count() / 1e6)));
    }

    void stopsWhereAHandlerDisablesIt_data() { wakes(); }
    void stopsWhereAHandlerDisablesIt() {
        // As the countdown's last tick does: the timeouts still due after it
        // are dropped, now and later.
        QFETCH(Wake, wake);
        Counted c(wake, 50ms);
        QObject::connect(&c.timer, &SecondTimer::timeout, [&c] {
            if (c.timeouts == 2) c.timer.setEnabled(false);
        });
        c.timer.setEnabled(true);
        QThread::msleep(400);
        QTRY_VERIFY(!c.timer.isEnabled());
        QTest::qWait(200);
        QCOMPARE(c.timeouts, 2);
        QCOMPARE(c.timer.remainingTime(), -1ns);
    }

    void enablingKeepsOrStartsThePhase_data() { wakes(); }
    void enablingKeepsOrStartsThePhase() {
        QFETCH(Wake, wake);
        Counted c(wake, 1000ms);
        c.timer.setEnabled(true);
        QThread::msleep(300);
        const auto left = c.timer.remainingTime();
        QVERIFY(left <= 700ms);
        c.timer.setEnabled(true);
        QVERIFY2(c.timer.remainingTime() <= left, "enabling an enabled timer restarted it");
        c.timer.setEnabled(false);
        c.timer.setEnabled(true);
        QVERIFY2(c.timer.remainingTime() > 700ms, "a fresh enabling kept the old phase");
    }

    void disabledDeliversNothing_data() { wakes(); }
    void disabledDeliversNothing() {
        // One timeout falls due, and the wake for it is pending, before the
        // timer is disabled.
        QFETCH(Wake, wake);
        Counted c(wake, 50ms);
        c.timer.setEnabled(true);
        QThread::msleep(80);
        c.timer.setEnabled(false);
        QTest::qWait(200);
        QCOMPARE(c.timeouts, 0);
    }
};

QTEST_GUILESS_MAIN(TestSecondTimer)
#include "tst_secondtimer.moc"
