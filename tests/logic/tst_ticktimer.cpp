// SPDX-License-Identifier: MIT
// The decisions of a timer kept to real time, on a clock read by hand: how
// long a front end waits, which ticks a wake delivers, and when a tick that
// switches its own timer off or restarts it ends the delivery.
#include <QtTest>

#include "ticktimer.h"

using namespace corvana;
using Missed = TickTimer::Missed;
using namespace Qt::StringLiterals;

// Runs TickTimer on a simulated clock, with no real waiting, and compares its answers with tables
// of expected values. Scripted plays a row's steps against one timer and collects the tick count
// and the wake-up orders; the later tests call the timer directly for its wait, its re-arm time
// and a changed interval. Times in the tables count from Origin, which is added before a call and
// taken off a deadline before comparing. The metatype declaration lets the missed-tick policy be a
// table column.
Q_DECLARE_METATYPE(corvana::TickTimer::Missed)

namespace {

// One millisecond in nanoseconds, the unit in which the timer takes its clock and its interval.
constexpr std::int64_t Ms = 1'000'000;
// Being well above zero, it leaves room for a clock that reads before the start: wake@-5000
// becomes 2000 ms, still positive.
constexpr std::int64_t Origin = 7 * 1000 * Ms;  // any: a timer counts from its enabling

// A one-second timer driven by a script of steps at milliseconds since the
// origin: "on@0", "off@300", "wake@3500". Its tick counts itself and, at
// the tick numbered in `tickAction` ("off 2", "restart 1"), switches the
// timer off or off and on again, as a handler of the front end may.
struct Scripted {
    TickTimer timer;
    std::int64_t clock = Origin;
    unsigned ticks = 0;
    bool lastDeliver = false;
    // What the front end was told to do with its wake-up: "arm", "disarm".
    QStringList wakeUps;

    // Plays the whole script during construction, so a test only has to read the members
    // afterwards.
    Scripted(Missed missed, const QString &script, const QString &tickAction)
        : timer(1000 * Ms, missed) {
        const QStringList action = tickAction.split(u' ', Qt::SkipEmptyParts);
        // Ticks are numbered from 1, so 0 stands for "no action" and never matches; the tick then
        // returns before it touches action[0], which an empty list doesn't have.
        const unsigned actionAt = action.size() == 2 ? action[1].toUInt() : 0;
        const auto tick = [&] {
            ++ticks;
            // The action runs inside deliver, at the clock of the wake that is being handled, so a
            // restart on a wake at 3500 puts the next deadline at 4500.
            if (ticks != actionAt) return;
            enable(false);
            if (action[0] == u"restart") enable(true);
        };
        for (const QString &step : script.split(u' ', Qt::SkipEmptyParts)) {
            const QStringList parts = step.split(u'@');
            clock = Origin + parts[1].toLongLong() * Ms;
            // A wake adds "arm" only when deliver returns true. After a tick that restarted the
            // timer it returns false, because enable has already recorded the new arming; a second
            // "arm" would order the same wake-up twice.
            if (parts[0] == u"on")
                enable(true);
            else if (parts[0] == u"off")
                enable(false);
            else if ((lastDeliver = timer.deliver(clock, tick)))
                wakeUps << u"arm"_s;
        }
    }

    // setEnabled returns true only when the front end has to act, so enabling a timer that is
    // already on leaves no entry.
    void enable(bool on) {
        if (timer.setEnabled(on, clock)) wakeUps << (on ? u"arm"_s : u"disarm"_s);
    }
};

}  // namespace

class TestTickTimer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wakesDeliverWhatIsDue_data() {
        QTest::addColumn<Missed>("missed");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("tickAction");
        QTest::addColumn<unsigned>("ticks");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("wakeUps");
        QTest::addColumn<qint64>("nextMs");  // the next deadline, since the origin

        const QStringList armed{u"arm"_s};
        const QStringList armedTwice{u"arm"_s, u"arm"_s};
        QTest::newRow("on time, every tick re-arms")
            << Missed::Deliver << u"on@0 wake@1000 wake@2000"_s << QString() << 2u << true
            << QStringList{u"arm"_s, u"arm"_s, u"arm"_s} << qint64(3000);
        QTest::newRow("an early wake delivers nothing and re-arms")
            << Missed::Deliver << u"on@0 wake@999"_s << QString() << 0u << true << armedTwice
            << qint64(1000);
        // Ticks fell due at 1000, 2000 and 3000, so three are delivered. The next deadline is the
        // grid's 4000, not 4500, an interval after the wake.
        QTest::newRow("a late wake delivers each missed tick, then the grid")
            << Missed::Deliver << u"on@0 wake@3500"_s << QString() << 3u << true << armedTwice
            << qint64(4000);
        QTest::newRow("a late wake of a dropping timer delivers one tick")
            << Missed::Drop << u"on@0 wake@3500"_s << QString() << 1u << true << armedTwice
            << qint64(4000);
        // The deadline reads 4000 although the tick due at 3000 was never delivered: it has moved
        // past the wake, not just past the ticks that ran.
        QTest::newRow("a tick that disables the timer ends the catch-up")
            << Missed::Deliver << u"on@0 wake@3500"_s << u"off 2"_s << 2u << false
            << QStringList{u"arm"_s, u"disarm"_s} << qint64(4000);
        QTest::newRow("a tick that restarts the timer ends the old run's ticks")
            << Missed::Deliver << u"on@0 wake@3500"_s << u"restart 1"_s << 1u << true
            << QStringList{u"arm"_s, u"disarm"_s, u"arm"_s} << qint64(4500);
        QTest::newRow("the restarted run then ticks on its own grid")
            << Missed::Deliver << u"on@0 wake@3500 wake@4500"_s << u"restart 1"_s << 2u << true
            << QStringList{u"arm"_s, u"disarm"_s, u"arm"_s, u"arm"_s} << qint64(5500);
        // The tick due at 1000 is lost, since no wake came before the switch-off at 1500. The
        // deadline stays at 1000 because nothing was taken from the schedule.
        QTest::newRow("a disabled timer delivers nothing, not even what fell due")
            << Missed::Deliver << u"on@0 off@1500 wake@1500"_s << QString() << 0u << false
            << QStringList{u"arm"_s, u"disarm"_s} << qint64(1000);
        QTest::newRow("enabling an enabled timer keeps its phase")
            << Missed::Deliver << u"on@0 on@300 wake@1000"_s << QString() << 1u << true
            << armedTwice << qint64(2000);
        // The grid now starts at 300, so the wake at 1000 is early for 1300: no tick, but the
        // wake-up is armed again.
        QTest::newRow("enabling it again after off starts a full interval")
            << Missed::Deliver << u"on@0 off@300 on@300 wake@1000"_s << QString() << 0u << true
            << QStringList{u"arm"_s, u"disarm"_s, u"arm"_s, u"arm"_s} << qint64(1300);
        QTest::newRow("a clock that reads before the start delivers nothing")
            << Missed::Deliver << u"on@0 wake@-5000"_s << QString() << 0u << true << armedTwice
            << qint64(1000);
    }
    void wakesDeliverWhatIsDue() {
        QFETCH(Missed, missed);
        QFETCH(QString, script);
        QFETCH(QString, tickAction);
        QFETCH(unsigned, ticks);
        QFETCH(bool, enabled);
        QFETCH(QStringList, wakeUps);
        QFETCH(qint64, nextMs);
        Scripted s(missed, script, tickAction);
        QCOMPARE(s.ticks, ticks);
        QCOMPARE(s.timer.enabled(), enabled);
        QCOMPARE(s.wakeUps, wakeUps);
        QCOMPARE(s.timer.nextDeadline() - Origin, nextMs * Ms);
    }

    void waitRoundsUpToWholeMilliseconds_data() {
        QTest::addColumn<qint64>("sinceStartNs");
        QTest::addColumn<qint64>("waitMs");
        QTest::newRow("at the start, a whole interval") << qint64(0) << qint64(1000);
        QTest::newRow("a nanosecond in, still the whole interval") << qint64(1) << qint64(1000);
        // 599.5 ms remain, so the wait is 600. Rounding down would wake the front end before the
        // deadline, and an early wake delivers nothing.
        QTest::newRow("half a millisecond short rounds up")
            << qint64(400 * Ms + Ms / 2) << qint64(600);
        QTest::newRow("a nanosecond short waits a millisecond")
            << qint64(1000 * Ms - 1) << qint64(1);
        QTest::newRow("due now") << qint64(1000 * Ms) << qint64(0);
        QTest::newRow("overdue") << qint64(2500 * Ms) << qint64(0);
        // 4000 ms remain until the deadline, but the wait is capped at the interval.
        QTest::newRow("a clock before the start waits no more than an interval")
            << qint64(-3000 * Ms) << qint64(1000);
    }
    void waitRoundsUpToWholeMilliseconds() {
        QFETCH(qint64, sinceStartNs);
        QFETCH(qint64, waitMs);
        TickTimer timer(1000 * Ms);
        timer.setEnabled(true, Origin);
        QCOMPARE(timer.waitMs(Origin + sinceStartNs), waitMs);
    }

    void repeatingWakeUpIsSetOnlyWhenOffTheGrid_data() {
        QTest::addColumn<qint64>("wokeNs");  // since the start, ticks delivered
        // The period the front end's repeating wake-up is set to now, 0 when it isn't set; setMs
        // is the period it should have after the wake.
        QTest::addColumn<qint64>("armedMs");
        QTest::addColumn<qint64>("setMs");
        QTest::newRow("on time at the interval: left alone")
            << qint64(1000 * Ms + Ms / 3) << qint64(1000) << qint64(1000);
        // 995.1 ms remain, which rounds up to 996. That is close enough to 1000 to keep the
        // running period, whereas the 993 of the next row is not.
        QTest::newRow("just within the slack: left alone")
            << qint64(1004 * Ms + 900'000) << qint64(1000) << qint64(1000);
        QTest::newRow("late past the slack: set for the next deadline")
            << qint64(1007 * Ms) << qint64(1000) << qint64(993);
        QTest::newRow("early: set for the rest of the interval")
            << qint64(999 * Ms) << qint64(1000) << qint64(1);
        QTest::newRow("a late catch-up: set for the next deadline")
            << qint64(3500 * Ms) << qint64(1000) << qint64(500);
        QTest::newRow("set short to catch up: back to the interval")
            << qint64(2000 * Ms + 200'000) << qint64(993) << qint64(1000);
        // 998.8 ms remain, giving 999. The slack spares only a wake-up already set to the full
        // interval; one set to 993 would come early again if left alone.
        QTest::newRow("set short, a millisecond late: the rest, once more")
            << qint64(2001 * Ms + 200'000) << qint64(993) << qint64(999);
        QTest::newRow("not set yet") << qint64(1000 * Ms) << qint64(0) << qint64(1000);
    }
    void repeatingWakeUpIsSetOnlyWhenOffTheGrid() {
        QFETCH(qint64, wokeNs);
        QFETCH(qint64, armedMs);
        QFETCH(qint64, setMs);
        TickTimer timer(1000 * Ms);
        timer.setEnabled(true, Origin);
        // Delivery comes first because it moves the deadline past the wake; rearmMs then measures
        // from the wake to that new deadline.
        timer.deliver(Origin + wokeNs, [] {});
        QCOMPARE(timer.rearmMs(Origin + wokeNs, armedMs), setMs);
    }

    void newIntervalCountsFromTheNextEnabling() {
        TickTimer timer(1000 * Ms);
        timer.setEnabled(true, Origin);
        timer.setInterval(50 * Ms);
        // The running interval keeps its old length: the wait is still 1000 ms, not 50.
        QCOMPARE(timer.waitMs(Origin), 1000);
        timer.setEnabled(false, Origin);
        timer.setEnabled(true, Origin);
        QCOMPARE(timer.waitMs(Origin), 50);
        unsigned ticks = 0;
        // With 50 ms steps from the origin, ticks are due at 50, 100 and 150, so a wake at 175
        // delivers three.
        QVERIFY(timer.deliver(Origin + 175 * Ms, [&] { ++ticks; }));
        QCOMPARE(ticks, 3u);
    }
};

// Needs no display, as it starts the tests without a GUI application.
QTEST_GUILESS_MAIN(TestTickTimer)
#include "tst_ticktimer.moc"
