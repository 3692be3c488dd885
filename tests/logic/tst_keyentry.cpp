// SPDX-License-Identifier: MIT
// Typing a duration and starting it: the key rules and the start path.
#include <cstring>

#include "logicfixture.h"
#include "texts.h"

using namespace corvana;
using namespace corvana::testing;

namespace {

// Key codes of a typed string: digits and 'E' for Enter.
QList<int> keys(const char *typed) {
    QList<int> out;
    // Digits keep their character codes, '0' to '9' being 48 to 57, which is the form ProcessKey
    // accepts. 'E' is replaced and so can't be sent as a letter.
    for (const char *c = typed; *c; ++c) out << (*c == 'E' ? int(VkReturn) : int(*c));
    return out;
}

}  // namespace

// Feeds key codes to ProcessKey and follows them from the six cells to a started run. Digits
// change just the cells and the display; Enter turns the cells into SecsSet and SecsLeft and
// starts the one-second timer, or warns when there is nothing to run. After a stop, Enter reuses
// SecsSet unless a new digit has dropped it.
class TestKeyEntry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and each data row, so no row inherits a run or an
    // alarm from the one before through the global TimerState.
    void init() { FormCreate(); }

    void entry_data() {
        QTest::addColumn<QList<int>>("pressed");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("running");
        QTest::addColumn<quint32>("secsSet");

        QTest::newRow("1 3 0 shifts in from the right") << keys("130") << "00:01:30" << false << 0u;
        QTest::newRow("1 3 0 Enter starts 90 s, display kept")
            << keys("130E") << "00:01:30" << true << 90u;
        // The cells end as 2 3 4 5 6 7: each digit moves the others one place left, and the 1
        // falls out.
        QTest::newRow("seventh digit drops the first")
            << keys("1234567") << "23:45:67" << false << 0u;
        QTest::newRow("fields not limited to 59") << keys("99E") << "00:00:99" << true << 99u;
        // Each pair counts at face value: 99 * 3600 + 99 * 60 + 99 = 362439.
        QTest::newRow("99:99:99 runs 100 h 40 min 39 s")
            << keys("999999E") << "99:99:99" << true << 362439u;
        QTest::newRow("keypad digits are ignored")
            << QList<int>{96, 97, 101, 105} << "00:00:00" << false << 0u;
        // 47 and 58 are the codes just below '0' and just above '9', so they catch a digit range
        // that is one too wide at either end.
        QTest::newRow("other keys are ignored")
            << QList<int>{0, 8, 9, 27, 32, 47, 58, 65, 90, 0xFFFF} << "00:00:00" << false << 0u;
        // The second Enter neither stops nor restarts the run, and 1 2 3 leave the cells alone, so
        // SecsSet stays 5.
        QTest::newRow("keys while running are ignored")
            << keys("5E123E") << "00:00:05" << true << 5u;
        QTest::newRow("leading zeros count for nothing")
            << keys("0001E") << "00:00:01" << true << 1u;
    }
    void entry() {
        QFETCH(QList<int>, pressed);
        QFETCH(QString, display);
        QFETCH(bool, running);
        QFETCH(quint32, secsSet);
        FakeWindow w;
        for (int k : pressed) ProcessKey(w, static_cast<std::uint16_t>(k));
        QCOMPARE(qs(w.display()), display);
        QCOMPARE(TimerState.Running, running ? 1 : 0);
        QCOMPARE(w.secEnabled, running);
        QCOMPARE(qs(w.caption), running ? QStringLiteral("STP") : QStringLiteral("RUN"));
        QCOMPARE(TimerState.SecsSet, secsSet);
        QCOMPARE(w.warnings, 0);
    }

    void startEnablesTimerOnceAndLeavesDisplay() {
        FakeWindow w;
        typeDigits(w, "130");
        w.log.clear();
        ProcessKey(w, VkReturn);
        QCOMPARE(TimerState.SecsLeft, 90u);
        // No "field" entry may appear: starting leaves the typed text in place, and it is the
        // ticks that redraw it.
        QCOMPARE(w.log, (std::vector<std::string>{"sec on", "caption STP"}));
        QCOMPARE(w.secStarts, 1);
    }

    void zeroDurationWarnsAndChangesNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("cleared display") << "";
        QTest::newRow("zeros typed") << "000000";
        // The stopped run left SecsLeft at 1; the refused start keeps it.
        QTest::newRow("zero typed after a stop") << "1ES0";
    }
    void zeroDurationWarnsAndChangesNothing() {
        QFETCH(QString, typed);
        FakeWindow w;
        for (QChar c : typed) {
            if (c == u'E')
                ProcessKey(w, VkReturn);
            else if (c == u'S')
                BtnStartClick(w);
            else
                ProcessKey(w, c.unicode());
        }
        // Values FormCreate would not leave, so that a refused start which resets them fails the
        // comparison below.
        TimerState.BlinkCount = 3;
        TimerState.OnTop = 1;
        w.top = true;
        const TTimerState before = TimerState;
        const std::string display = w.display();
        w.log.clear();
        ProcessKey(w, VkReturn);
        QCOMPARE(TimerState, before);
        // A single entry means that no timer, caption or field call was recorded along with the
        // warning.
        QCOMPARE(w.log, std::vector<std::string>{"warning"});
        QCOMPARE(w.display(), display);
        QCOMPARE(qs(w.caption), QStringLiteral("RUN"));
        QCOMPARE(qs(w.warningTitle), QStringLiteral("Warning!"));
        QCOMPARE(
            qs(w.warningText),
            QStringLiteral("The Time value should greater than 0! Please enter the time and press "
                           "Start"));
    }

    void digitAfterStartBeginsFreshEntry() {
        FakeWindow w;
        typeDigits(w, "99");
        ProcessKey(w, VkReturn);
        TimerSecTimer(w);
        BtnStartClick(w);  // STP reloads 00:01:39
        QCOMPARE(qs(w.display()), QStringLiteral("00:01:39"));
        ProcessKey(w, '7');
        // Shifting the 7 into the reloaded 0 0 0 1 3 9 would have shown 00:13:97, so the old cells
        // must be emptied first.
        QCOMPARE(qs(w.display()), QStringLiteral("00:00:07"));
        // With SecsSet at 0, the next Enter reads the cells again and gets 7, not the earlier 99.
        QCOMPARE(TimerState.SecsSet, 0u);
        ProcessKey(w, VkReturn);
        QCOMPARE(TimerState.SecsLeft, 7u);
    }

    void enterAfterStopRunsFullDurationAgain() {
        FakeWindow w;
        typeDigits(w, "99");
        ProcessKey(w, VkReturn);
        for (int i = 0; i < 10; ++i) tickSec(w);
        BtnStartClick(w);
        // Cells now hold the normalised 00:01:39; the set duration is used.
        TimerState.Digits = {0, 0, 0, 0, 0, 1};
        ProcessKey(w, VkReturn);
        // The cells were overwritten to say 1 second, so 99 can only come from SecsSet.
        QCOMPARE(TimerState.SecsLeft, 99u);
        QCOMPARE(TimerState.Running, 1);
    }

    void keysIgnoredDuringAlarmAndAfterClear() {
        FakeWindow w;
        typeDigits(w, "1");
        ProcessKey(w, VkReturn);
        tickSec(w);
        QCOMPARE(TimerState.Alarming, 1);
        const TTimerState alarm = TimerState;
        // Enter is tried as well as a digit, since SecsSet still holds a duration that it could
        // start again.
        for (int k : {int('5'), int(VkReturn)}) ProcessKey(w, static_cast<std::uint16_t>(k));
        QCOMPARE(TimerState, alarm);
        BtnClearClick(w);
        const TTimerState silenced = TimerState;
        for (int k : {int('5'), int(VkReturn)}) ProcessKey(w, static_cast<std::uint16_t>(k));
        // Ignored until the alarm is acknowledged, not only while it sounds.
        QCOMPARE(TimerState, silenced);
        // CLR has zeroed the duration, yet Enter does not warn: the pending alarm is checked
        // before the duration is.
        QCOMPARE(w.warnings, 0);
        QCOMPARE(qs(w.display()), QStringLiteral("00:00:00"));
    }
};

QTEST_GUILESS_MAIN(TestKeyEntry)
#include "tst_keyentry.moc"
