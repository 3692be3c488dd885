// SPDX-License-Identifier: MIT
// The longest countdown the six cells can hold, and alarms long enough and
// numerous enough to wrap the flashing counter.
#include "logicfixture.h"

using namespace corvana;
using namespace corvana::testing;

namespace {

QLatin1StringView name(WindowColour c) {
    return c == WindowColour::Red ? QLatin1StringView("red") : QLatin1StringView("plain");
}

// The flashing as the user sees it, kept from the count of alarm ticks since
// start-up alone: they come in cycles of 6401; within a cycle the even ticks
// switch the colour (ticks 2, 6, 10... red, 4, 8, 12... plain) and the odd
// ones leave it, so red and plain take a second each and the cycle's last
// tick and the next one's first stretch the plain second by half. An
// acknowledged alarm goes plain; the cycle carries on into the next alarm.
class FlashModel {
public:
    void tick() {
        ++m_ticks;
        const unsigned position = (m_ticks - 1) % CycleTicks + 1;
        if (position % 2 == 0)
            m_colour = (position / 2) % 2 == 1 ? WindowColour::Red : WindowColour::BtnFace;
    }
    void acknowledge() { m_colour = WindowColour::BtnFace; }
    WindowColour colour() const { return m_colour; }
    // Ticks into the current cycle; the cycle's last tick starts the next at 0.
    unsigned count() const { return m_ticks % CycleTicks; }

private:
    static constexpr unsigned CycleTicks = 6401;
    unsigned m_ticks = 0;
    WindowColour m_colour = WindowColour::BtnFace;
};

}  // namespace

class TestLongRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { FormCreate(); }

    void longestRun_data() {
        QTest::addColumn<unsigned>("ticks");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("running");
        QTest::newRow("first tick") << 1u << "100:40:38" << true;
        QTest::newRow("100 hours left") << 2439u << "100:00:00" << true;
        QTest::newRow("just under 100 hours") << 2440u << "99:59:59" << true;
        QTest::newRow("last second") << 362438u << "00:00:01" << true;
        QTest::newRow("end shows the duration") << 362439u << "100:40:39" << false;
    }

    // 99:99:99 reads as 100 h 40 min 39 s; the hours field grows to three
    // digits rather than wrapping.
    void longestRun() {
        QFETCH(unsigned, ticks);
        QFETCH(QString, shown);
        QFETCH(bool, running);
        FakeWindow w;
        typeDigits(w, "999999\r");
        QCOMPARE(TimerState.SecsSet, 362439u);
        for (unsigned i = 1; i <= ticks; ++i) {
            if (!tickSec(w))
                QFAIL(qPrintable(
                    QStringLiteral("the run stopped after %1 ticks, expected it to take %2")
                        .arg(i - 1)
                        .arg(ticks)));
            w.log.clear();
        }
        QCOMPARE(qs(w.display()), shown);
        QCOMPARE(w.secEnabled, running);
        QCOMPARE(TimerState.Running, running ? 1 : 0);
        QCOMPARE(TimerState.Alarming, running ? 0 : 1);
        if (!running) QCOMPARE(TimerState.Digits[0], std::uint16_t(10));
    }

    // Spelled out once, not derived: around the wrap the plain colour holds
    // for three ticks instead of two.
    void plainHoldsThreeTicksAtWrap() {
        FakeWindow w;
        typeDigits(w, "1\r");
        QVERIFY(tickSec(w));
        QVERIFY(w.beepEnabled);
        std::vector<WindowColour> seen;
        for (int i = 0; i < 6403; ++i) {
            QVERIFY(tickBeep(w));
            seen.push_back(w.colour);
            if (i + 1 == 6401) QCOMPARE(TimerState.BlinkCount, std::uint16_t(0));
        }
        const auto R = WindowColour::Red, P = WindowColour::BtnFace;
        const std::vector<WindowColour> expected{P, P, R, R, P, P, P, R};
        const std::vector<WindowColour> tail(seen.end() - 8, seen.end());
        for (std::size_t i = 0; i < tail.size(); ++i)
            QVERIFY2(tail[i] == expected[i],
                     qPrintable(QStringLiteral("tick %1: expected %2, saw %3")
                                    .arg(6396 + i)
                                    .arg(name(expected[i]))
                                    .arg(name(tail[i]))));
        QCOMPARE(TimerState.BlinkCount, std::uint16_t(2));
    }

    void flashingFollowsCycle_data() {
        QTest::addColumn<QList<int>>("alarms");
        QTest::addColumn<bool>("mute");
        QTest::newRow("one alarm across two wraps") << QList<int>{13000} << false;
        QTest::newRow("muted alarm past the wrap") << QList<int>{6500} << true;
        QTest::newRow("wrap inside a later alarm") << QList<int>{6398, 1, 5} << false;
        QTest::newRow("wrap on an alarm's first tick") << QList<int>{6400, 1, 3} << false;
        QTest::newRow("acknowledged on odd ticks") << QList<int>{3, 3, 3, 6395, 7} << false;
        QTest::newRow("acknowledged at once") << QList<int>{0, 2, 0, 6402} << false;
    }

    // Each alarm is a one-second run to its end, a number of alarm ticks and
    // the RUN/STP click that acknowledges it.
    void flashingFollowsCycle() {
        QFETCH(QList<int>, alarms);
        QFETCH(bool, mute);
        FakeWindow w;
        w.mute = mute;
        FlashModel model;
        typeDigits(w, "1");
        int ticks = 0;
        for (qsizetype a = 0; a < alarms.size(); ++a) {
            ProcessKey(w, VkReturn);
            QVERIFY(tickSec(w));
            QVERIFY2(w.beepEnabled, "the run's end starts the alarm tick");
            for (int i = 1; i <= alarms[a]; ++i) {
                QVERIFY(tickBeep(w));
                model.tick();
                ++ticks;
                const auto where =
                    QStringLiteral("alarm %1, tick %2 (%3 in all)").arg(a + 1).arg(i).arg(ticks);
                QVERIFY2(w.colour == model.colour(),
                         qPrintable(where + QStringLiteral(": expected %1, saw %2")
                                                .arg(name(model.colour()))
                                                .arg(name(w.colour))));
                QVERIFY2(TimerState.BlinkCount == model.count(),
                         qPrintable(where + QStringLiteral(": expected BlinkCount %1, saw %2")
                                                .arg(model.count())
                                                .arg(TimerState.BlinkCount)));
                w.log.clear();
            }
            BtnStartClick(w);
            model.acknowledge();
            QCOMPARE(TimerState.Alarming, 0);
            QCOMPARE(name(w.colour), name(model.colour()));
        }
        QCOMPARE(w.beeps, mute ? 0 : ticks);
    }
};

QTEST_GUILESS_MAIN(TestLongRun)
#include "tst_longrun.moc"
