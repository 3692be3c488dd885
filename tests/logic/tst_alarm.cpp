// SPDX-License-Identifier: MIT
// The countdown tick, the alarm tick with its tone and flashing, and TOP.
#include "logicfixture.h"

using namespace corvana;
using namespace corvana::testing;

namespace {

using Log = std::vector<std::string>;

// Tests the end of a run, the alarm's tone and flashing, and TOP, by driving the timer's handlers
// on a FakeWindow that logs each call made to it. A test types digits, presses Enter and delivers
// ticks by hand, so no real time passes. Most then compare the log, the window's fields and
// TimerState with what is expected. The log is cleared just before the step under test, so that it
// holds that step's calls alone. startAlarm is the common way in: it runs a short duration to its
// end and leaves the alarm sounding.
void startAlarm(FakeWindow &w, const char *digits = "1") {
    typeDigits(w, digits);
    ProcessKey(w, VkReturn);
    runToEnd(w);
}

}  // namespace

class TestAlarm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each row of a data-driven one.
    // TimerState is global, so without the reset a BlinkCount or a duration would leak into the
    // next test.
    void init() { FormCreate(); }

    void oneSecondRunEndsOnFirstTick() {
        FakeWindow w;
        typeDigits(w, "1");
        ProcessKey(w, VkReturn);
        w.log.clear();
        QVERIFY(tickSec(w));
        // Fixes the order as well as the calls: the one-second timer stops first, the fields go
        // back to the full duration, the alarm starts, and only then is the window raised.
        QCOMPARE(w.log,
                 (Log{"sec off", "field 0 00", "field 1 00", "field 2 01", "beep on",
                      "alarm sounds", "focus start", "check top", "layer top", "attention on"}));
        QCOMPARE(qs(w.display()), QStringLiteral("00:00:01"));
        QCOMPARE(qs(w.caption), QStringLiteral("STP"));
        QCOMPARE(TimerState.Running, 0);
        QCOMPARE(TimerState.Alarming, 1);
        QCOMPARE(TimerState.OnTop, 1);
        // The box and the layer are separate things in the window, so both are tested.
        QVERIFY(w.top && w.stayOnTop);
        QCOMPARE(w.beepStarts, 1);
    }

    // 99 typed is 99 seconds, more than the cell pair for seconds would count to. The first tick
    // leaves 98, shown as 00:01:38, and the end shows the full duration as 00:01:39 and no longer
    // as 99.
    void countdownShowsTimeLeftThenFullDuration() {
        FakeWindow w;
        typeDigits(w, "99");
        ProcessKey(w, VkReturn);
        QVERIFY(tickSec(w));
        QCOMPARE(qs(w.display()), QStringLiteral("00:01:38"));
        QCOMPARE(TimerState.SecsLeft, 98u);
        const unsigned rest = runToEnd(w);
        // runToEnd counts only the ticks it delivers itself, 98 here; the one before it makes 99.
        QCOMPARE(rest + 1, 99u);
        QCOMPARE(qs(w.display()), QStringLiteral("00:01:39"));
        QCOMPARE(TimerState.SecsLeft, 99u);
        // One start for the whole run: a tick must not restart the timer.
        QCOMPARE(w.secStarts, 1);
    }

    void endLeavesTopAloneWhenAlreadyTicked() {
        FakeWindow w;
        w.setTop(true);
        // Ticking the box as the user does logs the layer change but no "check top", which stands
        // for the timer ticking it.
        QCOMPARE(w.log, (Log{"layer top"}));
        typeDigits(w, "2");
        ProcessKey(w, VkReturn);
        w.log.clear();
        runToEnd(w);
        QVERIFY2(std::find(w.log.begin(), w.log.end(), "check top") == w.log.end(),
                 "TOP was already ticked: the end of the run must not touch it");
        QVERIFY2(std::find(w.log.begin(), w.log.end(), "layer top") == w.log.end(),
                 "the window was already on top: no second move");
        QCOMPARE(TimerState.OnTop, 1);
    }

    void topFollowsTheBoxBothWays() {
        FakeWindow w;
        w.setTop(true);
        QCOMPARE(TimerState.OnTop, 1);
        QVERIFY(w.stayOnTop);
        w.setTop(false);
        QCOMPARE(TimerState.OnTop, 0);
        QVERIFY(!w.stayOnTop);
        // TOP cleared during an alarm that put the window up: it leaves the layer.
        startAlarm(w);
        // The end of the run ticked TOP by itself, so clearing it here undoes what the alarm did,
        // not what a user chose.
        QVERIFY(w.stayOnTop);
        w.setTop(false);
        QVERIFY(!w.stayOnTop);
        // Leaving the top layer does not acknowledge the alarm.
        QCOMPARE(TimerState.Alarming, 1);
    }

    void alarmTickSoundsTheTone() {
        FakeWindow w;
        startAlarm(w);
        tickBeep(w);
        QCOMPARE(w.beeps, 1);
        QCOMPARE(w.lastBeepHz, 1000u);
        QCOMPARE(w.lastBeepMs, 165u);
    }

    // Tick by tick from a first alarm: ticks 2 and 3 red, 4 and 5 plain; odd
    // ticks leave the colour alone.
    void colourCycle_data() {
        QTest::addColumn<int>("tick");
        QTest::addColumn<Log>("calls");            // of that tick alone
        QTest::addColumn<WindowColour>("colour");  // after it
        // The tone comes before any colour change within a tick, and a tick that keeps the colour
        // makes no colour call at all.
        const Log beep{"beep"}, red{"beep", "colour red"}, plain{"beep", "colour face"};
        const auto R = WindowColour::Red, P = WindowColour::BtnFace;
        QTest::newRow("tick 1 leaves it plain") << 1 << beep << P;
        QTest::newRow("tick 2 turns it red") << 2 << red << R;
        QTest::newRow("tick 3 keeps it red") << 3 << beep << R;
        QTest::newRow("tick 4 turns it plain") << 4 << plain << P;
        QTest::newRow("tick 5 keeps it plain") << 5 << beep << P;
        QTest::newRow("tick 6 red again") << 6 << red << R;
        QTest::newRow("tick 7 still red") << 7 << beep << R;
        QTest::newRow("tick 8 plain again") << 8 << plain << P;
        // The cycle is four ticks long: 38 is 9 times 4 plus 2, so it acts like tick 2, and 40
        // like tick 4.
        QTest::newRow("tick 38, ten seconds on, red") << 38 << red << R;
        QTest::newRow("tick 39 still red") << 39 << beep << R;
        QTest::newRow("tick 40 plain") << 40 << plain << P;
    }
    void colourCycle() {
        QFETCH(int, tick);
        QFETCH(Log, calls);
        QFETCH(WindowColour, colour);
        FakeWindow w;
        startAlarm(w);
        // Plays the ticks before the one under test; the log is then cleared, so that calls holds
        // a single tick.
        for (int i = 1; i < tick; ++i) QVERIFY(tickBeep(w));
        w.log.clear();
        QVERIFY(tickBeep(w));
        QCOMPARE(w.log, calls);
        QCOMPARE(w.colour, colour);
        QCOMPARE(w.beeps, tick);
    }

    void countWrapsAfter6400WithThreePlainTicks() {
        FakeWindow w;
        startAlarm(w);
        // Two real ticks turn the window red, which is also the colour that belongs to count 6398,
        // 2 past a multiple of 4. The jump below thus starts from a state the alarm could really
        // be in.
        tickBeep(w);
        tickBeep(w);
        QCOMPARE(w.colour, WindowColour::Red);
        // As if the alarm had gone on for about 53 minutes.
        TimerState.BlinkCount = 6398;
        Log colours;
        for (int i = 0; i < 5; ++i) {
            tickBeep(w);
            colours.push_back(w.colour == WindowColour::Red ? "red" : "face");
            // The third tick is the one that would make 6401, so the count must read 0 right after
            // it.
            if (i == 2) QCOMPARE(TimerState.BlinkCount, 0);
        }
        // Counts 6399 (red stays), 6400 (plain), 6401 -> 0, 1 (plain stays), 2 (red).
        QCOMPARE(colours, (Log{"red", "face", "face", "face", "red"}));
        QCOMPARE(TimerState.BlinkCount, 2);
    }

    void muteSilencesOnlyTheTone() {
        FakeWindow w;
        startAlarm(w);
        w.mute = true;
        for (int i = 0; i < 4; ++i) tickBeep(w);
        QCOMPARE(w.beeps, 0);
        // The count goes on while muted, so the flashing keeps its rhythm.
        QCOMPARE(TimerState.BlinkCount, 4);
        tickBeep(w);
        tickBeep(w);
        // Count 6, a red tick, reached without a single tone.
        QCOMPARE(w.colour, WindowColour::Red);
        // Read at every tick: clearing it takes effect at once.
        w.mute = false;
        tickBeep(w);
        QCOMPARE(w.beeps, 1);
    }

    // Acknowledging an alarm restores the plain colour but keeps BlinkCount. One tick heard here
    // makes the next alarm start at 2 and turn red at once, where a first alarm stays plain for a
    // tick.
    void oddCountCarriesIntoNextAlarm() {
        FakeWindow w;
        startAlarm(w);
        tickBeep(w);
        BtnStartClick(w);
        QCOMPARE(TimerState.BlinkCount, 1);
        QCOMPARE(w.colour, WindowColour::BtnFace);
        // Enter reruns the same duration; its alarm's first tick is count 2.
        ProcessKey(w, VkReturn);
        runToEnd(w);
        tickBeep(w);
        QCOMPARE(w.colour, WindowColour::Red);
    }

    // Steps: s a one-second run to its end, b an alarm tick, m Mute toggled,
    // t TOP toggled, r RUN/STP, c CLR.
    void windowToldWhileAlarmSounds_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("sounding");
        QTest::newRow("at rest nothing sounds") << "" << false;
        QTest::newRow("the end of a run sounds it") << "s" << true;
        QTest::newRow("muted it still sounds: only the tone is off") << "smbb" << true;
        QTest::newRow("TOP cleared leaves it sounding") << "st" << true;
        QTest::newRow("RUN/STP acknowledges it") << "sbr" << false;
        QTest::newRow("CLR silences it") << "sbc" << false;
        // CLR stops the sound but leaves the alarm to be acknowledged; the click that follows must
        // not start it again.
        QTest::newRow("acknowledged after CLR it stays silent") << "scr" << false;
        QTest::newRow("the next run's end sounds it again") << "srs" << true;
    }
    void windowToldWhileAlarmSounds() {
        QFETCH(QString, steps);
        QFETCH(bool, sounding);
        FakeWindow w;
        for (QChar step : steps) {
            switch (step.toLatin1()) {
                case 's':
                    startAlarm(w);
                    break;
                case 'b':
                    // Fails if the alarm timer is off, so a row may use b only while the alarm
                    // sounds.
                    QVERIFY(tickBeep(w));
                    break;
                case 'm':
                    w.mute = !w.mute;
                    break;
                case 't':
                    w.setTop(!w.top);
                    break;
                case 'r':
                    BtnStartClick(w);
                    break;
                case 'c':
                    BtnClearClick(w);
                    break;
            }
        }
        // What the window was told and whether the alarm timer runs must agree, in silence as
        // well.
        QCOMPARE(w.sounding, sounding);
        QCOMPARE(w.beepEnabled, sounding);
    }

    // The window manager moves the window into (A) or out of (N) the top
    // layer, whoever asked it to; t TOP clicked, s a one-second run to its
    // end, b an alarm tick, r RUN/STP. calls: those of the last step alone;
    // top: TOP, OnTop and the window's layer after all steps, which agree.
    void topFollowsTheWindowManager_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<Log>("calls");
        QTest::addColumn<bool>("top");
        // "show top" updates the box alone. A "layer top" in this log would mean the timer asked
        // for a layer the window already has.
        QTest::newRow("kept above from outside: TOP shows it, nothing is asked")
            << "A" << Log{"show top"} << true;
        QTest::newRow("the next click then clears it") << "At" << Log{"layer normal"} << false;
        QTest::newRow("cleared from outside: TOP clears") << "tN" << Log{"show top clear"} << false;
        QTest::newRow("the next click then ticks it") << "tNt" << Log{"layer top"} << true;
        // The empty log matters: if the report of TOP's own request led to another request, the
        // two could answer each other without end.
        QTest::newRow("TOP's own request reported back changes nothing") << "tA" << Log{} << true;
        QTest::newRow("the normal layer reported at rest changes nothing") << "N" << Log{} << false;
        // The usual end of a run less "check top" and "layer top", since TOP was already on.
        QTest::newRow("an alarm finds it above from outside and leaves TOP alone")
            << "As" << Log{"sec off", "field 0 00",   "field 1 00",  "field 2 01",
                           "beep on", "alarm sounds", "focus start", "attention on"}
            << true;
        // The tick before N shows that the alarm is under way; the log must hold no "layer top"
        // that would overrule the window manager.
        QTest::newRow("cleared from outside during the alarm: not put back")
            << "sbN" << Log{"show top clear"} << false;
        QTest::newRow("the alarm goes on after it") << "sbNb" << Log{"beep", "colour red"} << false;
        QTest::newRow("acknowledged, it stays as the window manager left it")
            << "sNr"
            << Log{"beep off", "alarm silent", "caption RUN", "colour face", "attention off"}
            << false;
    }
    void topFollowsTheWindowManager() {
        QFETCH(QString, steps);
        QFETCH(Log, calls);
        QFETCH(bool, top);
        FakeWindow w;
        for (QChar step : steps) {
            // Cleared before each step, so that only the last one's calls are left to compare.
            w.log.clear();
            switch (step.toLatin1()) {
                case 'A':
                    FormLayerChange(w, true);
                    break;
                case 'N':
                    FormLayerChange(w, false);
                    break;
                case 't':
                    w.setTop(!w.top);
                    break;
                case 's':
                    typeDigits(w, "1");
                    ProcessKey(w, VkReturn);
                    // Cleared once more, to drop the typing and the start: the row lists only the
                    // calls of the tick that ends the run.
                    w.log.clear();
                    runToEnd(w);
                    break;
                case 'b':
                    QVERIFY(tickBeep(w));
                    break;
                case 'r':
                    BtnStartClick(w);
                    break;
            }
        }
        QCOMPARE(w.log, calls);
        QCOMPARE(w.top, top);
        // The box, OnTop and the layer are three separate values; checking each shows which one
        // fell behind.
        QCOMPARE(TimerState.OnTop, top ? 1 : 0);
        QCOMPARE(w.stayOnTop, top);
    }

    // CLR during an alarm stops the sound only. The first RUN/STP click after it acknowledges the
    // alarm, and only the second tries to start a run.
    void clearDuringAlarmThenRun() {
        FakeWindow w;
        startAlarm(w, "3");
        tickBeep(w);
        tickBeep(w);
        BtnClearClick(w);
        QVERIFY(!w.beepEnabled);
        // The second tick turned the window red, and CLR leaves that as it is; the click below
        // turns it plain.
        QCOMPARE(w.colour, WindowColour::Red);
        // tickBeep returns false when the alarm timer is off, so no tick can reach a silenced
        // alarm.
        QVERIFY(!tickBeep(w));
        BtnStartClick(w);
        QCOMPARE(TimerState.Alarming, 0);
        QCOMPARE(w.colour, WindowColour::BtnFace);
        // No warning shows that the click was not taken as a start, which without a duration would
        // have been refused.
        QCOMPARE(w.warnings, 0);
        // CLR forgot the duration: the next click is a refused start.
        BtnStartClick(w);
        QCOMPARE(w.warnings, 1);
        QCOMPARE(TimerState.Running, 0);
    }
};

// Runs without a GUI application, which is enough because FakeWindow stands in for the real
// window. The moc include has to follow the class, since its Q_OBJECT declaration is in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestAlarm)
#include "tst_alarm.moc"
