// SPDX-License-Identifier: MIT
// RUN/STP and CLR in every state of a run.
#include "logicfixture.h"

using namespace corvana;
using namespace corvana::testing;

namespace {

using Log = std::vector<std::string>;

// The points of a run at which a button can be pressed. AlarmRed and AlarmPlain are the same
// sounding alarm caught at two blink positions, and Silenced is AlarmRed after CLR. RunningAgain
// lies beyond Acknowledged, one more press of RUN/STP on.
enum class Phase {
    RestEmpty,
    RestSet,
    Running,
    AlarmRed,
    AlarmPlain,
    Silenced,
    Acknowledged,
    RunningAgain
};

// Brings a fresh timer into a phase, through the same events a user would
// cause: 00:01:39 is typed as 99 and run.
void reach(FakeWindow &w, Phase phase) {
    // TimerState is shared by every test in the program, so the form is created anew before each
    // phase. RestEmpty is nothing more than this reset.
    FormCreate();
    if (phase == Phase::RestEmpty) return;
    typeDigits(w, "99");
    ProcessKey(w, VkReturn);
    if (phase == Phase::Running) {
        // Five ticks take 99 down to 94, which the window shows as 00:01:34.
        for (int i = 0; i < 5; ++i) tickSec(w);
        return;
    }
    if (phase == Phase::RestSet) {
        // The run is already going here, so this press stops it and leaves the 99 seconds set and
        // ready to run again.
        BtnStartClick(w);
        return;
    }
    runToEnd(w);
    // The colour alternates with the beep ticks: after two the window is red, after four it is
    // back to its plain face. Silenced also takes two, so its rows expect red.
    const int beeps = phase == Phase::AlarmPlain ? 4 : 2;
    for (int i = 0; i < beeps; ++i) tickBeep(w);
    if (phase == Phase::Silenced) BtnClearClick(w);
    if (phase == Phase::Acknowledged || phase == Phase::RunningAgain) BtnStartClick(w);
    // The press above only acknowledges the alarm. It takes this second one to start the kept
    // duration again.
    if (phase == Phase::RunningAgain) BtnStartClick(w);
}

}  // namespace

// Lets a data column carry a Phase. The macro specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Phase)

class TestButtons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stopReloadsFullDuration() {
        FakeWindow w;
        reach(w, Phase::Running);
        QCOMPARE(qs(w.display()), QStringLiteral("00:01:34"));
        w.log.clear();
        BtnStartClick(w);
        // The log is compared whole, so order counts too: the second timer goes off before
        // anything is redrawn. The fields come back as 01 and 39, the clock form of 99 seconds,
        // and not as the 99 that was typed.
        QCOMPARE(w.log, (Log{"sec off", "caption RUN", "field 0 00", "field 1 01", "field 2 39"}));
        QCOMPARE(TimerState.Running, 0);
        QCOMPARE(TimerState.SecsLeft, 99u);
        QCOMPARE(TimerState.SecsSet, 99u);
    }

    void runAtRestStartsOrWarns_data() {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("starts");
        QTest::newRow("nothing set warns") << Phase::RestEmpty << false;
        QTest::newRow("stopped duration runs again") << Phase::RestSet << true;
    }
    void runAtRestStartsOrWarns() {
        QFETCH(Phase, phase);
        QFETCH(bool, starts);
        FakeWindow w;
        reach(w, phase);
        BtnStartClick(w);
        QCOMPARE(TimerState.Running, starts ? 1 : 0);
        // A start and a warning exclude each other: with no duration set the press gives one
        // warning and the caption stays RUN.
        QCOMPARE(w.warnings, starts ? 0 : 1);
        QCOMPARE(qs(w.caption), starts ? QStringLiteral("STP") : QStringLiteral("RUN"));
    }

    void runDuringAlarmAcknowledges_data() {
        QTest::addColumn<Phase>("phase");
        QTest::newRow("sounding") << Phase::AlarmRed;
        QTest::newRow("silenced by CLR") << Phase::Silenced;
    }
    void runDuringAlarmAcknowledges() {
        QFETCH(Phase, phase);
        FakeWindow w;
        reach(w, phase);
        const TTimerState before = TimerState;
        w.log.clear();
        BtnStartClick(w);
        // Both rows expect the same steps, so acknowledging turns the beep off again even where
        // CLR has already done so. The second timer does not appear, since acknowledging leaves it
        // alone.
        QCOMPARE(w.log,
                 (Log{"beep off", "alarm silent", "caption RUN", "colour face", "attention off"}));
        QCOMPARE(TimerState.Alarming, 0);
        QCOMPARE(TimerState.Running, 0);
        QCOMPARE(TimerState.SecsSet, before.SecsSet);
        QCOMPARE(TimerState.SecsLeft, before.SecsLeft);
        QCOMPARE(TimerState.BlinkCount, before.BlinkCount);
        QCOMPARE(TimerState.OnTop, 1);
        QVERIFY2(w.top && w.stayOnTop, "acknowledging leaves the window on top");
        QCOMPARE(w.colour, WindowColour::BtnFace);
    }

    // CLR silences an alarm without ending it: Alarming stays 1 and the colour stays as the blink
    // left it. That is what lets the next press of RUN acknowledge instead of warning that nothing
    // is set.
    void clear_data() {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<quint16>("alarming");
        QTest::addColumn<WindowColour>("colour");
        QTest::newRow("at rest") << Phase::RestSet << quint16(0) << WindowColour::BtnFace;
        QTest::newRow("running") << Phase::Running << quint16(0) << WindowColour::BtnFace;
        QTest::newRow("alarm while red keeps red")
            << Phase::AlarmRed << quint16(1) << WindowColour::Red;
        QTest::newRow("alarm while plain")
            << Phase::AlarmPlain << quint16(1) << WindowColour::BtnFace;
        QTest::newRow("already silenced") << Phase::Silenced << quint16(1) << WindowColour::Red;
    }
    void clear() {
        QFETCH(Phase, phase);
        QFETCH(quint16, alarming);
        QFETCH(WindowColour, colour);
        FakeWindow w;
        reach(w, phase);
        const std::uint16_t blink = TimerState.BlinkCount;
        w.log.clear();
        BtnClearClick(w);
        // One log serves all five phases, because CLR takes the same steps whatever the state,
        // even switching off timers that are not running.
        QCOMPARE(w.log, (Log{"sec off", "field 0 00", "field 1 00", "field 2 00", "beep off",
                             "alarm silent", "caption RUN"}));
        QCOMPARE(qs(w.display()), QStringLiteral("00:00:00"));
        QCOMPARE(TimerState.Digits, (std::array<std::uint16_t, 6>{}));
        QCOMPARE(TimerState.SecsSet, 0u);
        QCOMPARE(TimerState.SecsLeft, 0u);
        QCOMPARE(TimerState.Running, 0);
        QCOMPARE(TimerState.Alarming, alarming);
        QCOMPARE(TimerState.BlinkCount, blink);
        QCOMPARE(w.colour, colour);
        QVERIFY(!w.secEnabled && !w.beepEnabled);

        // Pressed again it changes nothing more.
        const TTimerState once = TimerState;
        BtnClearClick(w);
        QCOMPARE(TimerState, once);
        QCOMPARE(qs(w.display()), QStringLiteral("00:00:00"));
    }

    // The notification's Stop acknowledges as RUN/STP does while the alarm is
    // on, and a late one changes nothing at all.
    void notificationStop_data() {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("acknowledges");
        QTest::newRow("sounding") << Phase::AlarmRed << true;
        QTest::newRow("silenced by CLR") << Phase::Silenced << true;
        QTest::newRow("late, alarm acknowledged") << Phase::Acknowledged << false;
        QTest::newRow("late, the next run counting") << Phase::RunningAgain << false;
        QTest::newRow("late, at rest with nothing set") << Phase::RestEmpty << false;
    }
    void notificationStop() {
        QFETCH(Phase, phase);
        QFETCH(bool, acknowledges);
        FakeWindow w;
        reach(w, phase);
        const TTimerState before = TimerState;
        w.log.clear();
        NotificationStopClick(w);
        if (!acknowledges) {
            QCOMPARE(w.log, Log{});
            QCOMPARE(TimerState, before);
            // From RestEmpty, a late Stop handled like a press of RUN/STP would warn; from
            // RunningAgain it would stop the new run. Neither may happen.
            QCOMPARE(w.warnings, 0);
            return;
        }
        QCOMPARE(w.log,
                 (Log{"beep off", "alarm silent", "caption RUN", "colour face", "attention off"}));
        QCOMPARE(TimerState.Alarming, 0);
        QCOMPARE(TimerState.Running, 0);
        // A second one, as from a service that reports the click twice.
        w.log.clear();
        // The alarm is over but 99 seconds are still set, so a repeat taken for a button press
        // would start a new run.
        NotificationStopClick(w);
        QCOMPARE(w.log, Log{});
        QCOMPARE(TimerState.Running, 0);
    }

    // CLR drops the 94 seconds left along with the 99 set, so the next press finds nothing to
    // resume.
    void clearWhileRunningThenRunWarns() {
        FakeWindow w;
        reach(w, Phase::Running);
        BtnClearClick(w);
        BtnStartClick(w);
        QCOMPARE(w.warnings, 1);
        QCOMPARE(TimerState.Running, 0);
    }
};

// The window is a FakeWindow, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestButtons)
#include "tst_buttons.moc"
