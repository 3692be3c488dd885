// SPDX-License-Identifier: MIT
// Conversions between the six cells and seconds, and the display rule.
#include "logicfixture.h"

using namespace corvana;
using namespace corvana::testing;

using Cells = std::array<std::uint16_t, 6>;
// Cells is a std::array, which Qt does not register by itself; the data tables need this to store
// it in a column.
Q_DECLARE_METATYPE(Cells)

class TestTimerState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { FormCreate(); }

    void startValuesAreZero() {
        // init() has already zeroed the state, so the fields are filled with other values first;
        // otherwise a FormCreate that skipped one would still pass.
        TimerState.Digits = {1, 2, 3, 4, 5, 6};
        TimerState.SecsLeft = TimerState.SecsSet = 7;
        TimerState.Running = TimerState.Alarming = TimerState.OnTop = 1;
        TimerState.BlinkCount = 9;
        FormCreate();
        QCOMPARE(TimerState.Digits, (Cells{0, 0, 0, 0, 0, 0}));
        QCOMPARE(TimerState.SecsLeft, 0u);
        QCOMPARE(TimerState.SecsSet, 0u);
        QCOMPARE(TimerState.Running, 0);
        QCOMPARE(TimerState.Alarming, 0);
        QCOMPARE(TimerState.BlinkCount, 0);
        QCOMPARE(TimerState.OnTop, 0);
    }

    void digitsToSecs_data() {
        QTest::addColumn<Cells>("cells");
        QTest::addColumn<quint32>("secs");
        QTest::newRow("all zero") << Cells{0, 0, 0, 0, 0, 0} << 0u;
        // The seconds pair may exceed 59 and is not carried: 9 * 10 + 9 = 99.
        QTest::newRow("99 seconds at face value") << Cells{0, 0, 0, 0, 9, 9} << 99u;
        QTest::newRow("1:30") << Cells{0, 0, 0, 1, 3, 0} << 90u;
        // 12 * 3600 + 34 * 60 + 56 = 45296, with a different digit in each cell so that swapped
        // cells change the sum.
        QTest::newRow("12:34:56") << Cells{1, 2, 3, 4, 5, 6} << 45296u;
        QTest::newRow("99:99:99 is 100 h 40 min 39 s")
            << Cells{9, 9, 9, 9, 9, 9} << 100u * 3600 + 40 * 60 + 39;
    }
    void digitsToSecs() {
        QFETCH(Cells, cells);
        QFETCH(quint32, secs);
        TimerState.Digits = cells;
        QCOMPARE(DigitsToSecs(), secs);
    }

    void splitAndShow_data() {
        QTest::addColumn<quint32>("secs");
        QTest::addColumn<Cells>("cells");
        QTest::addColumn<QString>("display");
        QTest::newRow("0") << 0u << Cells{0, 0, 0, 0, 0, 0} << "00:00:00";
        QTest::newRow("90") << 90u << Cells{0, 0, 0, 1, 3, 0} << "00:01:30";
        // Splitting does not undo DigitsToSecs: 0 0 0 0 9 9 gives 99, but 99 comes back as 0 0 0 1
        // 3 9.
        QTest::newRow("99 normalises") << 99u << Cells{0, 0, 0, 1, 3, 9} << "00:01:39";
        QTest::newRow("one hour less a second") << 3599u << Cells{0, 0, 5, 9, 5, 9} << "00:59:59";
        // The first cell takes all the tens of hours, here 10, so it can exceed 9 and the hours
        // show three digits. The rest, 2439 seconds, is 40 * 60 + 39.
        QTest::newRow("seconds of 99:99:99") << 362439u << Cells{10, 0, 4, 0, 3, 9} << "100:40:39";
    }
    void splitAndShow() {
        QFETCH(quint32, secs);
        QFETCH(Cells, cells);
        QFETCH(QString, display);
        FakeWindow w;
        // Fills the cells without touching the window, so it must come before ShowDigits, which
        // draws whatever they hold. The three log entries below are therefore all from ShowDigits.
        SplitSecs(secs);
        QCOMPARE(TimerState.Digits, cells);
        ShowDigits(w);
        QCOMPARE(qs(w.display()), display);
        // Always all three fields, hours first.
        QCOMPARE(w.log.size(), size_t{3});
        QVERIFY(qs(w.log[0]).startsWith(u"field 0 "));
        QVERIFY(qs(w.log[2]).startsWith(u"field 2 "));
    }
};

QTEST_GUILESS_MAIN(TestTimerState)
#include "tst_timerstate.moc"
