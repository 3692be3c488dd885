// SPDX-License-Identifier: MIT
// The real main window: its properties, layout, fonts, colours, timers and
// the always-on-top flag.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

#include "alarmnotification.h"
#include "appearance.h"
#include "deadlinetimer.h"
#include "formfixture.h"
#include "formlayout.h"
#include "formwindowops.h"
#include "ui_corvana.h"
#include "x11/fixedwindow.h"

using namespace corvana;
using namespace corvana::qt;
using namespace corvana::testing;
using namespace Qt::StringLiterals;

// Drives the real main form through Qt Test, mostly one freshly shown form per case or data row,
// and checks window properties, geometry, fonts, timers, window layer and colours. Input goes in
// as mouse clicks or as direct calls to the form's handlers, so a countdown can reach its end
// without waiting out real seconds. Results are read from child widgets, looked up by object name,
// and from TimerState, which lives outside the form. Checks that depend on the window system or on
// a timer firing poll with the QTRY macros; the others expect the effect to be complete when the
// call returns.
class TestMainForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row. The palette belongs to the
    // application and outlives the form, so the dark one set in colours() would otherwise carry
    // over into whatever runs next.
    void init() { QApplication::setPalette(QApplication::style()->standardPalette()); }

    void windowAtStart() {
        ShownForm f;
        TMainForm &w = *f.form;
        QCOMPARE(w.windowTitle(), u"Corvana Timer"_s);
        QCOMPARE(w.size(), QSize(280, 40));
        // Equal minimum and maximum sizes are what make the window impossible to resize by hand.
        QCOMPARE(w.minimumSize(), QSize(280, 40));
        QCOMPARE(w.maximumSize(), QSize(280, 40));
        const Qt::WindowFlags flags = w.windowFlags();
        QVERIFY2(!flags.testFlag(Qt::WindowMaximizeButtonHint), "no maximise button");
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(f.display(), u"00:00:00"_s);
        QCOMPARE(f.child<QLabel>("Label1")->text(), u":"_s);
        QCOMPARE(f.child<QLabel>("Label2")->text(), u":"_s);
        QCOMPARE(f.child<QToolButton>("BtnStart")->text(), u"RUN"_s);
        QCOMPARE(f.child<QToolButton>("BtnClear")->text(), u"CLR"_s);
        QCOMPARE(f.child<QCheckBox>("CBTop")->text(), u"TOP"_s);
        QCOMPARE(f.child<QCheckBox>("CBMute")->text(), u"Mute"_s);
        QVERIFY(!f.child<QCheckBox>("CBTop")->isChecked());
        QVERIFY(!f.child<QCheckBox>("CBMute")->isChecked());
        // Focus arrives only once the window system has activated the window, hence the polling.
        // The cast is needed because QCOMPARE wants both sides to have the same type.
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget *>(f.child<QCheckBox>("CBTop")));
        QCOMPARE(TimerState.Running, 0);
        QCOMPARE(TimerState.SecsSet, 0u);
    }

    void centredOnAvailableArea() {
        ShownForm f;
        const QRect area = f.form->screen()->availableGeometry();
        const QRect frame = f.form->frameGeometry();
        // One pixel of slack covers integer rounding. A 280 px frame in a 1921 px area leaves 1641
        // px free, so its left edge is at 820 or 821; at 820 its centre is 959, while that of the
        // area is 960.
        QVERIFY2(qAbs(frame.center().x() - area.center().x()) <= 1 &&
                     qAbs(frame.center().y() - area.center().y()) <= 1,
                 qPrintable(u"frame centre %1,%2, area centre %3,%4"_s.arg(frame.center().x())
                                .arg(frame.center().y())
                                .arg(area.center().x())
                                .arg(area.center().y())));
    }

    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("LabHH") << "LabHH" << QRect(11, 3, 30, 33);
        QTest::newRow("LabMM") << "LabMM" << QRect(63, 3, 30, 33);
        QTest::newRow("LabSS") << "LabSS" << QRect(115, 3, 30, 33);
        QTest::newRow("Label1 two px higher") << "Label1" << QRect(48, 1, 10, 33);
        QTest::newRow("Label2 two px higher") << "Label2" << QRect(98, 1, 10, 33);
        QTest::newRow("BtnStart") << "BtnStart" << QRect(152, 5, 36, 27);
        QTest::newRow("BtnClear") << "BtnClear" << QRect(188, 5, 35, 27);
        // Both check boxes are wider than the room they have: 227 + 97 = 324, so they run 44 px
        // past the edge of the 280 px window and are clipped there.
        QTest::newRow("CBTop") << "CBTop" << QRect(227, 2, 97, 17);
        QTest::newRow("CBMute") << "CBMute" << QRect(227, 20, 97, 17);
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        ShownForm f;
        auto *child = f.form->findChild<QWidget *>(name);
        // A missing child ends the test here with its name in the message, before the null pointer
        // is used.
        QVERIFY2(child, qPrintable(name));
        QCOMPARE(child->geometry(), geometry);
    }

    // A compositor may impose its own size (sway makes floating windows at
    // least 50 px high): the controls keep their places relative to each
    // other, centred in it.
    void layoutInImposedSize_data() { layout_data(); }
    void layoutInImposedSize() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        ShownForm f;
        auto *child = f.form->findChild<QWidget *>(name);
        QVERIFY2(child, qPrintable(name));
        // Each offset is half the surplus, rounded down: 280x50 gives (50 - 40) / 2 = 5 px down,
        // and 320x61 gives 20 px across and 21 / 2 = 10 px down. Going back to 280x40 last shows
        // that the shifts are taken from the design positions and do not add up from one resize to
        // the next.
        for (const auto &[imposed, offset] :
             {std::pair{QSize(280, 50), QPoint(0, 5)}, std::pair{QSize(320, 61), QPoint(20, 10)},
              std::pair{QSize(280, 40), QPoint(0, 0)}}) {
            // The form's minimum and maximum are both 280x40, so a plain resize() would be
            // clamped; setFixedSize() moves those limits along with the size.
            f.form->setFixedSize(imposed);
            QCOMPARE(f.form->size(), imposed);
            QCOMPARE(child->geometry(), geometry.translated(offset));
        }
    }

    // Where the title bar is Qt's own (weston, mutter), it has a maximise
    // button whatever the window says; the window leaves that state again.
    void maximisedWindowComesBackWithoutX() {
        ShownForm f;
        // Declared after the form, so it is destroyed before the window it was given.
        FixedWindow fixed;
        fixed.keep(*f.form);
        for (const Qt::WindowState large : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
            f.form->setWindowState(large);
            // setWindowState() changes the reported state at once, and the way back runs through
            // the event loop. The size can settle later than the state, so it is polled
            // separately.
            QTRY_COMPARE(f.form->windowState(), Qt::WindowNoState);
            QTRY_COMPARE(f.form->size(), QSize(280, 40));
        }
    }

    void flatButtonsTakeTheFocusOnlyFromTab() {
        ShownForm f;
        for (QToolButton *b :
             {f.child<QToolButton>("BtnStart"), f.child<QToolButton>("BtnClear")}) {
            QVERIFY(b->autoRaise());
            QCOMPARE(b->focusPolicy(), Qt::TabFocus);
        }
        // The starting focus has to be in place before the click; otherwise the comparison after
        // it could fail for a reason that has nothing to do with the button.
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget *>(f.child<QCheckBox>("CBTop")));
        QTest::mouseClick(f.child<QToolButton>("BtnClear"), Qt::LeftButton);
        // No polling here: the click is handled inside mouseClick(), so a button that took the
        // focus on a click would already have it.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.child<QCheckBox>("CBTop")));
        for (QLabel *l : f.form->findChildren<QLabel *>()) QCOMPARE(l->focusPolicy(), Qt::NoFocus);
    }

    void fieldFontFitsAndHoursStayInside() {
        ShownForm f;
        QLabel *hh = f.child<QLabel>("LabHH");
        // 30 px is the width of the hours field in layout_data(), so two digits must fit without
        // any condensing.
        QVERIFY2(QFontMetrics(hh->font()).horizontalAdvance(u"00"_s) <= 30,
                 qPrintable(u"'00' is %1 px wide in %2"_s
                                .arg(QFontMetrics(hh->font()).horizontalAdvance(u"00"_s))
                                .arg(hh->font().family())));
        QCOMPARE(f.child<QLabel>("Label1")->font(), hh->font());
        // 99:99:99 run out: the end shows 100:40:39, the first tick 100:40:38.
        for (int i = 0; i < 6; ++i) f.form->CBTopKeyUp('9');
        // Code 13 starts the run. The digits are taken as plain amounts: 99 * 3600 + 99 * 60 + 99
        // = 362439 seconds, which is 100 h 40 min 39 s and so needs a third hour digit.
        f.form->CBTopKeyUp(13);
        // Calling the handler gives the first tick at once instead of a second later.
        f.form->TimerSecTimer();
        QCOMPARE(f.display(), u"100:40:38"_s);
        // Right-aligned, the three digits keep the field's right edge and its
        // distance to the colon, and reach left as far as the window's edge,
        // condensed as much as that room needs and no more.
        const int text = QFontMetrics(hh->font()).horizontalAdvance(hh->text());
        const QString seen =
            u"hours field %1,%2 %3x%4 for %5 px of text at stretch %6"_s.arg(hh->x())
                .arg(hh->y())
                .arg(hh->width())
                .arg(hh->height())
                .arg(text)
                .arg(hh->font().stretch());
        // QRect::right() is x + width - 1, so the normal field ends at 11 + 30 - 1 = 40. The
        // widened one must end on the same pixel.
        QVERIFY2(hh->geometry().right() == 40, qPrintable(seen));
        QVERIFY2(hh->x() >= 0, qPrintable(seen));
        QVERIFY2(text <= hh->width(), qPrintable(seen));
        QFont wider = hh->font();
        wider.setStretch(hh->font().stretch() + 1);
        // A stretch of 0 means that none was set, so the text fitted uncondensed and there is
        // nothing to compare; one step up from 0 would be the narrowest stretch, not a wider one.
        // Otherwise the next wider step must overflow the room from the field's left edge through
        // pixel 40, which is 41 px when x is 0.
        QVERIFY2(hh->font().stretch() == 0 ||
                     QFontMetrics(wider).horizontalAdvance(hh->text()) > 41 - hh->x(),
                 qPrintable(seen));
        // Condensing is confined to the hours field; the minutes keep the same font as the colons.
        QCOMPARE(f.child<QLabel>("LabMM")->font(), f.child<QLabel>("Label1")->font());
        // Clearing must undo both the widened geometry and the condensed font, or the next
        // two-digit time would be shown in the wrong place and shape.
        f.form->BtnClearClick();
        QCOMPARE(hh->geometry(), QRect(11, 3, 30, 33));
        QCOMPARE(hh->font(), f.child<QLabel>("Label1")->font());
    }

    void timersAsSet() {
        ShownForm f;
        DeadlineTimer &sec = *f.child<DeadlineTimer>("TimerSec");
        QTimer &beep = *f.child<QTimer>("TimerBeep");
        QCOMPARE(sec.interval(), std::chrono::milliseconds(1000));
        QCOMPARE(beep.interval(), 500);
        // Qt's default coarse timers may be off by 5 percent, which is 25 ms at this interval.
        QCOMPARE(beep.timerType(), Qt::PreciseTimer);
        QVERIFY(!sec.isEnabled() && !beep.isActive());
        f.form->CBTopKeyUp('5');
        f.form->CBTopKeyUp(13);
        QVERIFY(sec.isEnabled());
        QCOMPARE(f.child<QToolButton>("BtnStart")->text(), u"STP"_s);
        // The same button stops a running countdown. No tick has come yet, so the full five
        // seconds are still displayed.
        f.form->BtnStartClick();
        QVERIFY(!sec.isEnabled());
        QCOMPARE(f.display(), u"00:00:05"_s);
    }

    void enablingARunningTimerKeepsItsPhase() {
        // The operations on a form of their own: the logic may enable a timer
        // that already runs, which must not restart its interval.
        QWidget window;
        Ui::TMainForm ui;
        ui.setupUi(&window);
        Appearance appearance(window, ui);
        FormLayout layout(ui);
        // These two timers stand apart from the form's own logic, so only the calls on ops below
        // start or stop them.
        DeadlineTimer sec;
        sec.setInterval(std::chrono::milliseconds(300));
        QElapsedTimer secClock;
        qint64 secTimeout = -1;
        connect(&sec, &DeadlineTimer::timeout, [&] {
            // Only the first timeout counts; -1 marks that none has come yet.
            if (secTimeout < 0) secTimeout = secClock.elapsed();
        });
        QTimer beep;
        beep.setInterval(500);
        int tones = 0;
        CountingTone tone(tones);
        AlarmNotification notification;
        FormWindowOps ops(window, ui, sec, beep, appearance, layout, tone, notification);
        ops.setTimerEnabled(WindowTimer::Sec, true);
        secClock.start();
        ops.setTimerEnabled(WindowTimer::Beep, true);
        QVERIFY(sec.isEnabled() && beep.isActive());
        // Sleeping blocks the event loop, so no timeout is delivered while 100 ms of both
        // intervals pass.
        QThread::msleep(100);
        const int beepLeft = beep.remainingTime();
        ops.setTimerEnabled(WindowTimer::Sec, true);
        ops.setTimerEnabled(WindowTimer::Beep, true);
        // About 400 of the 500 ms are left at this point; a restarted timer would report nearly
        // 500 again.
        QVERIFY(beep.remainingTime() <= beepLeft);
        // Restarted, its first timeout would come 400 ms in.
        QTRY_VERIFY(secTimeout >= 0);
        // An undisturbed timer fires at about 300 ms and a restarted one no earlier than 100 + 300
        // = 400 ms. The limit lies between them, with 80 ms allowed for late delivery.
        QVERIFY2(secTimeout < 380, qPrintable(u"first timeout at %1 ms"_s.arg(secTimeout)));
        ops.setTimerEnabled(WindowTimer::Sec, false);
        ops.setTimerEnabled(WindowTimer::Beep, false);
        QVERIFY(!sec.isEnabled() && !beep.isActive());
    }

    void frozenRunCatchesUpAndEndsOnce() {
        // The GUI thread blocked past the end of a three-tick run, on a short
        // interval: every missed tick comes, the last one starts the alarm,
        // the ones after it are dropped, and no tone is made up for.
        ShownForm f;
        auto *sec = f.child<DeadlineTimer>("TimerSec");
        sec->setInterval(std::chrono::milliseconds(50));
        f.form->CBTopKeyUp('3');
        f.form->CBTopKeyUp(13);
        // 400 ms hold eight intervals of 50 ms, five more than the run needs.
        QThread::msleep(400);
        QTRY_VERIFY(f.child<QTimer>("TimerBeep")->isActive());
        // The end of a run puts the time that was set back on display and into SecsLeft, so 3 here
        // means finished, not untouched; Running and Alarming tell the two apart.
        QCOMPARE(f.display(), u"00:00:03"_s);
        QCOMPARE(TimerState.SecsLeft, 3u);
        QCOMPARE(TimerState.Running, 0);
        QCOMPARE(TimerState.Alarming, 1);
        QVERIFY(!sec->isEnabled());
        // The beep timer starts only when the last tick is handled, so its first 500 ms have not
        // passed yet.
        QCOMPARE(f.tones, 0);
    }

    void stayOnTopKeepsNativeWindow() {
        ShownForm f;
        QWindow *native = f.form->windowHandle();
        QVERIFY(native);
        // QWidget::setWindowFlags() hides a window and may recreate its native one. Handle, id,
        // visibility and position are all compared afterwards to show that the layer changes in
        // place.
        const WId id = f.form->winId();
        const QPoint pos = f.form->pos();
        // QCheckBox reacts only over its indicator and label, and this widget is 97 px wide, so
        // the click is aimed at the indicator at the left instead of the default centre.
        QTest::mouseClick(f.child<QCheckBox>("CBTop"), Qt::LeftButton, {}, QPoint(6, 8));
        QVERIFY(f.child<QCheckBox>("CBTop")->isChecked());
        QCOMPARE(TimerState.OnTop, 1);
        QVERIFY(native->flags().testFlag(Qt::WindowStaysOnTopHint));
        // QWidget keeps window flags of its own beside those of the QWindow, so both have to be
        // checked.
        QVERIFY(f.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(f.form->windowHandle(), native);
        QCOMPARE(f.form->winId(), id);
        QVERIFY(f.form->isVisible());
        QCOMPARE(f.form->pos(), pos);
        QTest::mouseClick(f.child<QCheckBox>("CBTop"), Qt::LeftButton, {}, QPoint(6, 8));
        QCOMPARE(TimerState.OnTop, 0);
        QVERIFY(!native->flags().testFlag(Qt::WindowStaysOnTopHint));
    }

    // The window manager moves the window itself: the box and Qt's own flag
    // follow, so that the next click asks for the other layer.
    void topFollowsTheWindowManager() {
        ShownForm f;
        auto *top = f.child<QCheckBox>("CBTop");
        QWindow *native = f.form->windowHandle();
        f.form->FormLayerChange(true);
        QVERIFY(top->isChecked());
        QCOMPARE(TimerState.OnTop, 1);
        QVERIFY(native->flags().testFlag(Qt::WindowStaysOnTopHint));
        // The click must clear the box. Had the box not followed the window manager, this same
        // click would tick it and ask for the layer the window already has.
        QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(6, 8));
        QVERIFY(!top->isChecked());
        QVERIFY(!native->flags().testFlag(Qt::WindowStaysOnTopHint));
        QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(6, 8));
        // Now the opposite direction: the user has put the window on top and the window manager
        // takes it down again.
        f.form->FormLayerChange(false);
        QVERIFY(!top->isChecked());
        QCOMPARE(TimerState.OnTop, 0);
        QVERIFY(!native->flags().testFlag(Qt::WindowStaysOnTopHint));
        QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(6, 8));
        QVERIFY(top->isChecked());
        QVERIFY(native->flags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void alarmEndTicksTopAndFlashes() {
        ShownForm f;
        f.form->CBTopKeyUp('1');
        f.form->CBTopKeyUp(13);
        // The run is one second long, so this single tick is also its end and starts the alarm.
        f.form->TimerSecTimer();
        QVERIFY(f.child<QCheckBox>("CBTop")->isChecked());
        QVERIFY(f.form->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(f.child<QTimer>("TimerBeep")->isActive());
        f.form->TimerBeepTimer();
        f.form->TimerBeepTimer();
        QCOMPARE(f.tones, 2);
        QCOMPARE(f.shownColour(), AlarmRed);
        // Mute silences the tone only: the beep timer's handler still runs, and the count stays at
        // 2.
        f.child<QCheckBox>("CBMute")->setChecked(true);
        f.form->TimerBeepTimer();
        QCOMPARE(f.tones, 2);
        // During an alarm this click ends it and restores the plain colour, but the TOP box that
        // the alarm ticked stays ticked.
        f.form->BtnStartClick();
        QCOMPARE(f.shownColour(), plainColour());
        QVERIFY(f.child<QCheckBox>("CBTop")->isChecked());
    }

    void colours_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light theme") << false;
        QTest::newRow("dark theme") << true;
    }
    void colours() {
        QFETCH(bool, dark);
        // Set before the form is built, so that the form starts out with the dark colours.
        if (dark) QApplication::setPalette(darkPalette());
        ShownForm f;
        const QColor plain = QApplication::palette().color(QPalette::Window);
        // The plain pass has to come first, because the red one leaves the same form in its alarm.
        for (bool red : {false, true}) {
            if (red) {
                f.form->CBTopKeyUp('1');
                f.form->CBTopKeyUp(13);
                f.form->TimerSecTimer();
                f.form->TimerBeepTimer();
                f.form->TimerBeepTimer();
                QCOMPARE(f.shownColour(), AlarmRed);
            }
            const QColor background = red ? QColor(255, 0, 0) : plain;
            const QImage shot = f.form->grab().toImage();
            // Corners, between the fields, and in the check boxes' blank area:
            // the whole client area shows the window colour.
            for (QPoint p : {QPoint(1, 1), QPoint(278, 38), QPoint(12, 37), QPoint(57, 3),
                             QPoint(60, 20), QPoint(150, 38), QPoint(275, 10), QPoint(275, 30)}) {
                // The points are in logical pixels and the image is in device pixels: at a ratio
                // of 2, (278, 38) is read at (556, 76).
                const QColor seen = shot.pixelColor(p * shot.devicePixelRatio());
                QVERIFY2(seen == background, qPrintable(u"%1 at %2,%3: expected %4, saw %5"_s
                                                            .arg(red ? u"red"_s : u"plain"_s)
                                                            .arg(p.x())
                                                            .arg(p.y())
                                                            .arg(background.name(), seen.name())));
            }
            for (QWidget *w : {static_cast<QWidget *>(f.child<QLabel>("LabHH")),
                               static_cast<QWidget *>(f.child<QToolButton>("BtnStart")),
                               static_cast<QWidget *>(f.child<QCheckBox>("CBTop"))}) {
                // Tool buttons draw their text in the ButtonText role, labels and check boxes in
                // WindowText. The roles are read from the palette because antialiased glyphs have
                // no single pixel colour to sample.
                const QColor text = w->palette().color(
                    qobject_cast<QToolButton *>(w) ? QPalette::ButtonText : QPalette::WindowText);
                const QColor behind = w->palette().color(QPalette::Window);
                QCOMPARE(behind, background);
                QVERIFY2(contrast(text, behind) >= 3.0,
                         qPrintable(u"%1 text %2 on %3: contrast %4"_s
                                        .arg(w->objectName(), text.name(), behind.name())
                                        .arg(contrast(text, behind))));
            }
        }
    }
};

// Creates the QApplication that widgets need and runs the slots in the order they are declared.
// The moc output is included below because the Q_OBJECT class is defined in a source file, not in
// a header.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
