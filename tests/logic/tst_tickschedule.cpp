// SPDX-License-Identifier: MIT
// The one-second tick against a clock read by hand: late wakes, gaps of
// several seconds and a gap past the end of the run deliver every missed
// second, and the next deadline stays on the run's grid.
#include "logicfixture.h"
#include "tickschedule.h"
#include "ticktimer.h"

using namespace corvana;
using namespace corvana::testing;

namespace {

constexpr std::int64_t Ms = 1'000'000;
constexpr std::int64_t Sec = 1000 * Ms;

// A started run whose one-second timer is a TickTimer, woken at the times a
// test names, as a front end's wake-up would be; the logic switching the
// timer off switches it off, as the front end's window operations do.
struct ScheduledRun {
    FakeWindow window;
    TickTimer timer{Sec};
    std::int64_t clock = 5 * Sec;  // any origin: the timer counts from its start
    unsigned ticks = 0;

    explicit ScheduledRun(const char *digits) {
        FormCreate();
        typeDigits(window, digits);
        ProcessKey(window, VkReturn);
        timer.setEnabled(true, clock);
    }
    void wakeAt(std::int64_t sinceStart) {
        const std::int64_t now = clock + sinceStart;
        timer.deliver(now, [this, now] {
            ++ticks;
            TimerSecTimer(window);
            if (!window.secEnabled) timer.setEnabled(false, now);
        });
    }
    std::int64_t nextSinceStart() const { return timer.nextDeadline() - clock; }
};

}  // namespace

class TestTickSchedule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wakesDeliverEachElapsedSecond_data() {
        QTest::addColumn<QList<qint64>>("wakesMs");  // since the start
        QTest::addColumn<unsigned>("ticks");
        QTest::addColumn<QString>("seconds");  // the display's seconds after the last wake
        QTest::addColumn<qint64>("nextMs");    // the deadline armed after it
        QTest::newRow("on time") << QList<qint64>{1000, 2000, 3000} << 3u << "09" << qint64(4000);
        QTest::newRow("early wake delivers nothing")
            << QList<qint64>{999} << 0u << "" << qint64(1000);
        QTest::newRow("late wake stays on the grid")
            << QList<qint64>{1400} << 1u << "11" << qint64(2000);
        QTest::newRow("late wakes do not add up")
            << QList<qint64>{1300, 2300, 3300, 4300} << 4u << "08" << qint64(5000);
        QTest::newRow("a frozen 5 s delivers the missed seconds")
            << QList<qint64>{1000, 2000, 7300} << 7u << "05" << qint64(8000);
        QTest::newRow("a wake just short of the mark waits for it")
            << QList<qint64>{1000, 1999} << 1u << "11" << qint64(2000);
    }
    void wakesDeliverEachElapsedSecond() {
        QFETCH(QList<qint64>, wakesMs);
        QFETCH(unsigned, ticks);
        QFETCH(QString, seconds);
        QFETCH(qint64, nextMs);
        ScheduledRun run("12");
        for (qint64 ms : wakesMs) run.wakeAt(ms * Ms);
        QCOMPARE(run.ticks, ticks);
        if (!seconds.isEmpty()) QCOMPARE(qs(run.window.fields[2]), seconds);
        QCOMPARE(run.nextSinceStart(), nextMs * Ms);
        QVERIFY(run.window.secEnabled);
    }

    void gapPastTheEndStopsWhereTheRunEnds() {
        // A 12-second run asleep for ten minutes: twelve ticks end it and the
        // rest are dropped, so the alarm starts once and shows the duration.
        ScheduledRun run("12");
        run.wakeAt(600 * Sec);
        QCOMPARE(run.ticks, 12u);
        QVERIFY(!run.window.secEnabled);
        QVERIFY(run.window.beepEnabled);
        QCOMPARE(TimerState.Alarming, 1);
        QCOMPARE(qs(run.window.fields[2]), QStringLiteral("12"));
        QCOMPARE(TimerState.SecsLeft, 12u);
    }

    void restartCountsFromTheNewStart() {
        TickSchedule schedule(Sec);
        schedule.start(0);
        QCOMPARE(schedule.takeDue(3500 * Ms), 3u);
        schedule.start(10 * Sec);
        QCOMPARE(schedule.takeDue(10 * Sec + 999 * Ms), 0u);
        QCOMPARE(schedule.nextDeadline(), 11 * Sec);
        QCOMPARE(schedule.takeDue(11 * Sec), 1u);
    }

    void clockBeforeTheStartDeliversNothing() {
        TickSchedule schedule(Sec);
        schedule.start(100 * Sec);
        QCOMPARE(schedule.takeDue(50 * Sec), 0u);
        QCOMPARE(schedule.nextDeadline(), 101 * Sec);
    }
};

QTEST_GUILESS_MAIN(TestTickSchedule)
#include "tst_tickschedule.moc"
