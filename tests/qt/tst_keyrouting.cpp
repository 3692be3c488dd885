// SPDX-License-Identifier: MIT
// Key events of the real form: which releases reach the timer, and as what.
#include <QCheckBox>
#include <QMessageBox>
#include <QToolButton>
#include <optional>

#include "enterpressestheme.h"
#include "formfixture.h"
#include "virtualkey.h"

using namespace corvana;
using namespace corvana::testing;
using namespace Qt::StringLiterals;

namespace {

// X keycodes of a US keyboard and their keysyms.
constexpr quint32 XkDigit2 = 11, XkDigit0 = 19, XkReturn = 36, XkKp1 = 87, XkKpEnter = 104;

}  // namespace

class TestKeyRouting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void virtualKeys_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("mods");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<quint32>("keysym");
        QTest::addColumn<int>("vk");
        QTest::newRow("2") << int(Qt::Key_2) << 0 << XkDigit2 << 0x32u << 50;
        QTest::newRow("0 is the last key of the row")
            << int(Qt::Key_0) << 0 << XkDigit0 << 0x30u << 48;
        QTest::newRow("Shift+2 on US is @")
            << int(Qt::Key_At) << int(Qt::ShiftModifier) << XkDigit2 << 0x40u << 50;
        QTest::newRow("2 on AZERTY is eacute")
            << int(Qt::Key_Eacute) << 0 << XkDigit2 << 0xe9u << 50;
        QTest::newRow("Ctrl+2") << int(Qt::Key_2) << int(Qt::ControlModifier) << XkDigit2 << 0x32u
                                << 50;
        QTest::newRow("keypad 1, NumLock on")
            << int(Qt::Key_1) << int(Qt::KeypadModifier) << XkKp1 << 0xffb1u << 97;
        QTest::newRow("keypad 1, NumLock off")
            << int(Qt::Key_End) << int(Qt::KeypadModifier) << XkKp1 << 0xff9cu << 97;
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << XkReturn << 0xff0du << 13;
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << XkKpEnter << 0xff8du << 13;
        QTest::newRow("no native code: digit") << int(Qt::Key_7) << 0 << 0u << 0u << 55;
        QTest::newRow("no native code: keypad digit")
            << int(Qt::Key_7) << int(Qt::KeypadModifier) << 0u << 0u << 103;
        QTest::newRow("no native code: @ is no digit")
            << int(Qt::Key_At) << int(Qt::ShiftModifier) << 0u << 0u << 0;
        QTest::newRow("no native code: Escape") << int(Qt::Key_Escape) << 0 << 0u << 0u << 0;
        // Qt codes above 16 bits must not fold onto a digit.
        QTest::newRow("no native code: F1") << int(Qt::Key_F1) << 0 << 0u << 0u << 0;
    }
    void virtualKeys() {
        QFETCH(int, qtKey);
        QFETCH(int, mods);
        QFETCH(quint32, scanCode);
        QFETCH(quint32, keysym);
        QFETCH(int, vk);
        const QKeyEvent ev(QEvent::KeyRelease, qtKey, Qt::KeyboardModifiers(mods), scanCode, keysym,
                           0);
        QCOMPARE(int(virtualKeyCode(ev)), vk);
    }

    void eachReleaseReachesTimerOnce_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("TOP has the focus") << "CBTop";
        QTest::newRow("Mute has the focus") << "CBMute";
        QTest::newRow("the form itself") << "TMainForm";
    }
    void eachReleaseReachesTimerOnce() {
        QFETCH(QString, target);
        ShownForm f;
        QWidget *to =
            target == u"TMainForm"_s ? f.form.get() : f.form->findChild<QWidget *>(target);
        QVERIFY(to);
        for (Qt::Key k : {Qt::Key_1, Qt::Key_3, Qt::Key_0}) QTest::keyClick(to, k);
        QCOMPARE(f.display(), u"00:01:30"_s);
        QTest::keyClick(to, Qt::Key_Return);
        QCOMPARE(f.child<QToolButton>("BtnStart")->text(), u"STP"_s);
        QCOMPARE(TimerState.SecsSet, 90u);
    }

    void tabThenTypeOnMute() {
        ShownForm f;
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget *>(f.child<QCheckBox>("CBTop")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.child<QCheckBox>("CBMute")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_4);
        QCOMPARE(f.display(), u"00:00:04"_s);
    }

    void nativeEvents_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("mods");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("running");
        QTest::newRow("Shift+2 types 2")
            << int(Qt::Key_At) << int(Qt::ShiftModifier) << XkDigit2 << "00:00:12" << false;
        QTest::newRow("keypad 1 is ignored")
            << int(Qt::Key_1) << int(Qt::KeypadModifier) << XkKp1 << "00:00:01" << false;
        QTest::newRow("keypad Enter starts")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << XkKpEnter << "00:00:01" << true;
    }
    void nativeEvents() {
        QFETCH(int, qtKey);
        QFETCH(int, mods);
        QFETCH(quint32, scanCode);
        QFETCH(QString, display);
        QFETCH(bool, running);
        ShownForm f;
        QWidget *top = f.child<QCheckBox>("CBTop");
        sendNativeKey(top, Qt::Key_1, {}, 10, 0x31, u"1"_s);
        sendNativeKey(top, qtKey, Qt::KeyboardModifiers(mods), scanCode, 0);
        QCOMPARE(f.display(), display);
        QCOMPARE(TimerState.Running, running ? 1 : 0);
    }

    // Only Space toggles a box, also where the platform theme makes Enter
    // press buttons; Enter still starts.
    void enterNeverTogglesABox_data() {
        QTest::addColumn<bool>("enterTheme");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("mods");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<bool>("toggled");
        QTest::addColumn<bool>("running");
        const int kp = int(Qt::KeypadModifier);
        for (const bool theme : {false, true}) {
            const char *t = theme ? "Enter-pressing theme" : "default theme";
            for (const char *box : {"CBTop", "CBMute"}) {
                QTest::addRow("%s, %s, Return", t, box)
                    << theme << box << int(Qt::Key_Return) << 0 << XkReturn << false << true;
                QTest::addRow("%s, %s, keypad Enter", t, box)
                    << theme << box << int(Qt::Key_Enter) << kp << XkKpEnter << false << true;
                QTest::addRow("%s, %s, Space", t, box)
                    << theme << box << int(Qt::Key_Space) << 0 << 65u << true << false;
            }
        }
    }
    void enterNeverTogglesABox() {
        QFETCH(bool, enterTheme);
        QFETCH(QString, box);
        QFETCH(int, qtKey);
        QFETCH(int, mods);
        QFETCH(quint32, scanCode);
        QFETCH(bool, toggled);
        QFETCH(bool, running);
        std::optional<EnterPressesButtons> theme;
        if (enterTheme) theme.emplace();
        ShownForm f;
        auto *to = f.form->findChild<QCheckBox *>(box);
        QVERIFY(to);
        to->setFocus();
        sendNativeKey(to, Qt::Key_2, {}, XkDigit2, 0x32, u"2"_s);
        sendNativeKey(to, qtKey, Qt::KeyboardModifiers(mods), scanCode, 0);
        QCOMPARE(to->isChecked(), toggled);
        QCOMPARE(TimerState.Running, running ? 1 : 0);
        QCOMPARE(f.display(), u"00:00:02"_s);
    }

    void releasesWithoutTheirPressAreIgnored() {
        ShownForm f;
        QWidget *top = f.child<QCheckBox>("CBTop");
        QTest::keyRelease(top, Qt::Key_5);
        QCOMPARE(f.display(), u"00:00:00"_s);
        // A held key repeats: only the real release counts.
        QTest::keyPress(top, Qt::Key_5);
        QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, u"5"_s, true);
        QApplication::sendEvent(top, &repeatRelease);
        QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, u"5"_s, true);
        QApplication::sendEvent(top, &repeatPress);
        QCOMPARE(f.display(), u"00:00:00"_s);
        QTest::keyRelease(top, Qt::Key_5);
        QCOMPARE(f.display(), u"00:00:05"_s);
    }

    void spaceTogglesBoxOnly() {
        ShownForm f;
        QWidget *top = f.child<QCheckBox>("CBTop");
        QTest::keyClick(top, Qt::Key_Space);
        QVERIFY(f.child<QCheckBox>("CBTop")->isChecked());
        QCOMPARE(TimerState.OnTop, 1);
        QCOMPARE(f.display(), u"00:00:00"_s);
        QCOMPARE(TimerState.SecsSet, 0u);
    }

    // Enter closes the warning on its press; its release then lands on the
    // main window and must not open the warning again.
    void warningClosedWithEnterStaysClosed() {
        ShownForm f;
        QWidget *top = f.child<QCheckBox>("CBTop");
        int boxes = 0;
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->property("seen").toBool()) return;
            box->setProperty("seen", true);
            ++boxes;
            QCOMPARE(box->windowTitle(), u"Warning!"_s);
            QCOMPARE(box->text(),
                     u"The Time value should greater than 0! Please enter the time and "
                     "press Start"_s);
            QCOMPARE(box->icon(), QMessageBox::NoIcon);
            QCOMPARE(box->buttons().size(), 1);
            QVERIFY(box->isModal());
            // The user's Enter: the press closes the box...
            QTest::keyPress(box, Qt::Key_Return);
            // ...and the release goes to the main window's focused box.
            QTimer::singleShot(0, top, [top] { QTest::keyRelease(top, Qt::Key_Return); });
        });
        closer.start();
        QTest::keyClick(top, Qt::Key_Return);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTest::qWait(100);
        closer.stop();
        QCOMPARE(boxes, 1);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(TimerState.Running, 0);
        QCOMPARE(f.display(), u"00:00:00"_s);
    }

    // A held Enter of which X read one repeat pair apart: the plain release
    // opens the warning, and neither the plain press stamped with its time
    // nor the flagged repeats after it, which all land on the box, close it.
    void warningOpenedByAHeldEnterStaysOpen() {
        ShownForm f;
        QWidget *top = f.child<QCheckBox>("CBTop");
        int boxes = 0;
        bool openAfterRelease = false;
        bool closedByTap = false;
        QTimer driver;
        driver.setInterval(10);
        connect(&driver, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->property("seen").toBool()) return;
            // The keys reach the box once it has the focus; until its
            // activation arrives (late on a busy machine) they go to the
            // window it blocks, and Qt drops them there.
            QWidget *on = QApplication::focusWidget();
            if (!on || on->window() != box) return;
            box->setProperty("seen", true);
            // Any box after the first is the fault; closed, so that the
            // test reports it instead of waiting in the box's event loop.
            if (++boxes > 1) {
                box->reject();
                return;
            }
            sendEnter(on, QEvent::KeyPress, 700, false);
            sendEnter(on, QEvent::KeyRelease, 740, true);
            sendEnter(on, QEvent::KeyPress, 740, true);
            sendEnter(on, QEvent::KeyRelease, 900, false);
            openAfterRelease = box->isVisible();
            // The user's next tap closes it; its release goes to the window.
            sendEnter(on, QEvent::KeyPress, 2000, false);
            closedByTap = !box->isVisible();
            if (!closedByTap) box->reject();
            QTimer::singleShot(0, top, [top] { sendEnter(top, QEvent::KeyRelease, 2080, false); });
        });
        driver.start();
        sendEnter(top, QEvent::KeyPress, 100, false);
        sendEnter(top, QEvent::KeyRelease, 700, false);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTest::qWait(100);
        driver.stop();
        QCOMPARE(boxes, 1);
        QVERIFY2(openAfterRelease, "the held Enter's repeats closed the box");
        QVERIFY2(closedByTap, "a new press of Enter did not close the box");
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(TimerState.Running, 0);
    }

private:
    static void sendEnter(QWidget *to, QEvent::Type type, quint64 timeMs, bool repeat) {
        QKeyEvent ev(type, Qt::Key_Return, Qt::NoModifier, XkReturn, 0xff0d, 0, u"\r"_s, repeat);
        ev.setTimestamp(timeMs);
        QApplication::sendEvent(to, &ev);
    }
};

QTEST_MAIN(TestKeyRouting)
#include "tst_keyrouting.moc"
