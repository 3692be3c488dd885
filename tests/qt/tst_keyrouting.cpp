// SPDX-License-Identifier: MIT
// Key events of the real form: which releases reach the timer, and as what.
#include <QAccessible>
#include <QCheckBox>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSpontaneKeyEvent>
#include <QToolButton>
#include <optional>

#include "enterpressestheme.h"
#include "formfixture.h"
#include "virtualkey.h"

using namespace corvana;
using namespace corvana::qt;
using namespace corvana::testing;
using namespace Qt::StringLiterals;

namespace {

// X keycodes of a US keyboard and their keysyms.
constexpr quint32 XkDigit2 = 11, XkDigit0 = 19, XkReturn = 36, XkKp1 = 87, XkKpEnter = 104;

// What Qt 6.4 does with a screen reader listening: each key from the
// platform is taken at the window it arrives at and handed to the reader,
// and delivered afterwards as a copy without its time that did not come from
// the platform, posted to the same window (dropped when that has gone). The
// reader keeps its own commands (`kept`): those never come back.
class ReaderBridge : public QObject {
public:
    explicit ReaderBridge(int kept = 0) : m_kept(kept) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ReaderBridge() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
            !event->spontaneous() || !watched->isWindowType())
            return false;
        const auto &k = *static_cast<QKeyEvent *>(event);
        if (m_kept && k.key() == m_kept) return true;
        QCoreApplication::postEvent(
            watched, new QKeyEvent(k.type(), k.key(), k.modifiers(), k.nativeScanCode(),
                                   k.nativeVirtualKey(), k.nativeModifiers(), k.text(),
                                   k.isAutoRepeat(), k.count()));
        return true;
    }

private:
    int m_kept;
};

}  // namespace

class TestKeyRouting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Where a keycode is present it decides the result, whatever Qt key or keysym the layout made
    // of it: keycode 11 gives 50, the character '2', for 2, @ and eacute alike. Without a keycode
    // the Qt key has to do, and 0 stands for a key the timer has no use for.
    void virtualKeys_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("mods");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<quint32>("keysym");
        QTest::addColumn<int>("vk");
        QTest::newRow("2") << int(Qt::Key_2) << 0 << XkDigit2 << 0x32u << 50;
        // The row's keycodes run from 1 to 9 and then 0. Counting on from keycode 10 as 49 would
        // give 58 for keycode 19, so 0 needs its own case to come out as 48.
        QTest::newRow("0 is the last key of the row")
            << int(Qt::Key_0) << 0 << XkDigit0 << 0x30u << 48;
        QTest::newRow("Shift+2 on US is @")
            << int(Qt::Key_At) << int(Qt::ShiftModifier) << XkDigit2 << 0x40u << 50;
        QTest::newRow("2 on AZERTY is eacute")
            << int(Qt::Key_Eacute) << 0 << XkDigit2 << 0xe9u << 50;
        QTest::newRow("Ctrl+2") << int(Qt::Key_2) << int(Qt::ControlModifier) << XkDigit2 << 0x32u
                                << 50;
        // Keypad digits get codes of their own, 96 plus the digit, so that they stay distinct from
        // the digit row: 97 here and 103 for the 7 below. NumLock changes the Qt key to End but
        // not the result.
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
        // The F1 row shows why the Qt key must be range-checked before it is narrowed: Qt::Key_F1
        // is 0x01000030, whose low 16 bits are 0x30, which would read as 48, the digit 0.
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
        // The events go straight to this widget, whichever one has the focus. From a box they have
        // to reach the timer through the form, while the form gets them directly.
        QWidget *to =
            target == u"TMainForm"_s ? f.form.get() : f.form->findChild<QWidget *>(target);
        QVERIFY(to);
        // A release counted twice, once at the box and once at the form, would enter 1, 1, 3, 3,
        // 0, 0 and show 11:33:00 instead of 00:01:30.
        for (Qt::Key k : {Qt::Key_1, Qt::Key_3, Qt::Key_0}) QTest::keyClick(to, k);
        QCOMPARE(f.display(), u"00:01:30"_s);
        QTest::keyClick(to, Qt::Key_Return);
        QCOMPARE(f.child<QToolButton>("BtnStart")->text(), u"STP"_s);
        // The display's 01:30 is held as seconds: 60 + 30 = 90.
        QCOMPARE(TimerState.SecsSet, 90u);
    }

    void tabThenTypeOnMute() {
        ShownForm f;
        // Activation may arrive after the form is shown, so the test waits for TOP to get the
        // focus. A Tab sent earlier could find no focus widget to go to.
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget *>(f.child<QCheckBox>("CBTop")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.child<QCheckBox>("CBMute")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_4);
        QCOMPARE(f.display(), u"00:00:04"_s);
    }

    // Each row follows a 1 already typed. A second digit therefore shows as 00:00:12, and an
    // ignored key leaves 00:00:01, which is told apart from a display that was cleared.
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
        // Keycode 10 is the 1 of the digit row. The row's own key is then sent with keysym 0 and
        // no text, so the outcome has to come from the keycode or the Qt key.
        sendNativeKey(top, Qt::Key_1, {}, 10, 0x31, u"1"_s);
        sendNativeKey(top, qtKey, Qt::KeyboardModifiers(mods), scanCode, 0);
        QCOMPARE(f.display(), display);
        QCOMPARE(TimerState.Running, running ? 1 : 0);
    }

    // Only Space toggles a box, also where the platform theme makes Enter
    // press buttons; Enter still starts.
    void enterNeverTogglesABox_data() {
        // The two expectations are opposites: Enter starts the timer and leaves the box alone,
        // Space toggles the box and starts nothing. Running the same rows with and without the
        // theme shows that the result does not depend on which keys the platform lets press a
        // button.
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
        // Declared before the form, the theme is destroyed after it, so the hint holds for the
        // form's whole life. Its destructor puts the former theme back even when a check ends the
        // test early.
        std::optional<EnterPressesButtons> theme;
        // The theme's constructor registers its own address with Qt and the class cannot be
        // copied, so it is built in place inside the optional.
        if (enterTheme) theme.emplace();
        ShownForm f;
        auto *to = f.form->findChild<QCheckBox *>(box);
        QVERIFY(to);
        to->setFocus();
        // Enter needs a time above zero here. At 00:00:00 it would open the modal warning instead
        // of starting, and the row would wait for someone to close it.
        sendNativeKey(to, Qt::Key_2, {}, XkDigit2, 0x32, u"2"_s);
        sendNativeKey(to, qtKey, Qt::KeyboardModifiers(mods), scanCode, 0);
        QCOMPARE(to->isChecked(), toggled);
        QCOMPARE(TimerState.Running, running ? 1 : 0);
        QCOMPARE(f.display(), u"00:00:02"_s);
    }

    void releasesWithoutTheirPressAreIgnored() {
        ShownForm f;
        QWidget *top = f.child<QCheckBox>("CBTop");
        // A release whose press went elsewhere, to a dialog for instance, arrives just like this
        // one and must type nothing.
        QTest::keyRelease(top, Qt::Key_5);
        QCOMPARE(f.display(), u"00:00:00"_s);
        // A held key repeats: only the real release counts.
        QTest::keyPress(top, Qt::Key_5);
        // The last argument marks the event as an auto-repeat. A repeat comes as a release and a
        // press while the key is still down; if its release counted, the final one would make the
        // display 00:00:55.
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
        // The box's own effect is checked too: TOP sets the OnTop flag, while the same Space adds
        // no digit and sets no time.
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
        // The warning runs its own event loop while it is open, so the code that examines and
        // closes it has to be called from a timer inside that loop.
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The property marks a box already dealt with, so that later ticks neither count it
            // again nor press Enter on it twice while it is closing.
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
        // The timer must run before the key is sent, because the release of this Return, with the
        // time at zero, is what opens the warning.
        closer.start();
        QTest::keyClick(top, Qt::Key_Return);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // A warning opened again by the late release would be found within these 100 ms, about ten
        // ticks of the timer, and raise `boxes` to 2.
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
        // As the warning blocks in its own event loop, the rest of the key sequence is sent from
        // this timer. The flags record what was seen there, to be checked once the loop has ended.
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
            // The plain press carries 700, the very time of the release that opened the box, so it
            // belongs to the held key. The pair at 740 is flagged as a repeat, and 900 is the real
            // release. The press at 2000 comes 1100 ms after that, which makes it a new tap.
            sendEnter(on, QEvent::KeyPress, 700, false);
            sendEnter(on, QEvent::KeyRelease, 740, true);
            sendEnter(on, QEvent::KeyPress, 740, true);
            sendEnter(on, QEvent::KeyRelease, 900, false);
            // sendEvent returns after the event has been handled, so the box's visibility already
            // reflects the whole sequence.
            openAfterRelease = box->isVisible();
            // The user's next tap closes it; its release goes to the window.
            sendEnter(on, QEvent::KeyPress, 2000, false);
            closedByTap = !box->isVisible();
            // If the tap fails to close it, the box is rejected here so that its loop ends and the
            // check below can report the failure.
            if (!closedByTap) box->reject();
            // Queued instead of sent at once, the tap's release reaches the main window after this
            // handler has returned, and it must not open a second box.
            QTimer::singleShot(0, top, [top] { sendEnter(top, QEvent::KeyRelease, 2080, false); });
        });
        driver.start();
        // Enter goes down at 100 and is released at 700 without a repeat flag, so the form has to
        // take this release as a real one and open the warning.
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

    // Tab reaches the buttons after the boxes and comes round to TOP again;
    // Shift+Tab goes the other way. The alarm's start puts the focus on
    // RUN/STP, from where Tab goes on as ever.
    void tabReachesTheButtons_data() {
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<QStringList>("order");
        const QStringList forwards{u"CBMute"_s, u"BtnStart"_s, u"BtnClear"_s, u"CBTop"_s};
        const QStringList backwards{u"BtnClear"_s, u"BtnStart"_s, u"CBMute"_s, u"CBTop"_s};
        QTest::newRow("Tab at rest") << false << false << forwards;
        QTest::newRow("Shift+Tab at rest") << true << false << backwards;
        QTest::newRow("Tab during the alarm")
            << false << true << QStringList{u"BtnClear"_s, u"CBTop"_s, u"CBMute"_s, u"BtnStart"_s};
        QTest::newRow("Shift+Tab during the alarm")
            << true << true << QStringList{u"CBMute"_s, u"CBTop"_s, u"BtnClear"_s, u"BtnStart"_s};
    }
    void tabReachesTheButtons() {
        QFETCH(bool, backwards);
        QFETCH(bool, alarm);
        QFETCH(QStringList, order);
        ShownForm f;
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget *>(f.child<QCheckBox>("CBTop")));
        if (alarm) {
            toAlarm(f);
            QCOMPARE(QApplication::focusWidget(),
                     static_cast<QWidget *>(f.child<QToolButton>("BtnStart")));
        }
        for (const QString &next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                            backwards ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QCOMPARE(focus->objectName(), next);
        }
        QCOMPARE(TimerState.Alarming, alarm ? 1 : 0);
    }

    // A screen reader finds the buttons among what Tab reaches.
    void buttonsReadAsFocusablePushButtons() {
        ShownForm f;
        for (const char *name : {"BtnStart", "BtnClear"}) {
            QAccessibleInterface *button =
                QAccessible::queryAccessibleInterface(f.child<QToolButton>(name));
            QVERIFY(button);
            QCOMPARE(button->role(), QAccessible::Button);
            // Qt derives this flag from the widget's focus policy, so a button that Tab could not
            // reach would fail here. The name is the message that tells the two buttons apart.
            QVERIFY2(button->state().focusable, name);
        }
    }

    // The focused button shows a frame in its caption's colour, which stands
    // out on the plain window, on the alarm's red and under a dark theme. The
    // alarm's start gives RUN/STP the focus, and the mark.
    void focusedButtonShowsAMark_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("red");
        QTest::newRow("plain") << false << false;
        QTest::newRow("alarm red") << false << true;
        QTest::newRow("dark theme") << true << false;
        QTest::newRow("dark theme, alarm red") << true << true;
    }
    void focusedButtonShowsAMark() {
        QFETCH(bool, dark);
        QFETCH(bool, red);
        const QPalette saved = QApplication::palette();
        if (dark) QApplication::setPalette(darkPalette());
        const auto restore = qScopeGuard([&] { QApplication::setPalette(saved); });
        ShownForm f;
        auto *run = f.child<QToolButton>("BtnStart");
        auto *clear = f.child<QToolButton>("BtnClear");
        QCOMPARE(markPixels(f, *run), 0);
        QCOMPARE(markPixels(f, *clear), 0);
        if (red)
            toAlarm(f);
        else
            for (int i = 0; i < 2; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(run));
        const int marked = markPixels(f, *run);
        QVERIFY2(marked >= 24, qPrintable(u"%1 pixels of the mark on RUN"_s.arg(marked)));
        QCOMPARE(markPixels(f, *clear), 0);
        QTest::keyClick(run, Qt::Key_Tab);
        QCOMPARE(markPixels(f, *run), 0);
        QVERIFY(markPixels(f, *clear) >= 24);
    }

    // Space presses the focused button on its release, as a click does;
    // no key is lost on the way.
    void spacePressesTheFocusedButton_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("alarming");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("caption");
        QTest::newRow("RUN at rest starts")
            << "BtnStart" << int(Rest) << true << false << "00:00:05"
            << "STP";
        QTest::newRow("STP while counting stops")
            << "BtnStart" << int(Counting) << false << false << "00:00:05"
            << "RUN";
        QTest::newRow("STP during the alarm acknowledges")
            << "BtnStart" << int(Alarm) << false << false << "00:00:05"
            << "RUN";
        QTest::newRow("CLR at rest clears")
            << "BtnClear" << int(Rest) << false << false << "00:00:00"
            << "RUN";
        QTest::newRow("CLR while counting clears")
            << "BtnClear" << int(Counting) << false << false << "00:00:00"
            << "RUN";
        QTest::newRow("CLR during the alarm silences it")
            << "BtnClear" << int(Alarm) << false << true << "00:00:00"
            << "RUN";
    }
    void spacePressesTheFocusedButton() {
        QFETCH(QString, button);
        QFETCH(int, state);
        QFETCH(bool, running);
        QFETCH(bool, alarming);
        QFETCH(QString, display);
        QFETCH(QString, caption);
        ShownForm f;
        QWidget *top = f.child<QCheckBox>("CBTop");
        sendNativeKey(top, Qt::Key_5, {}, 14, 0x35, u"5"_s);
        if (state != Rest) sendNativeKey(top, Qt::Key_Return, {}, XkReturn, 0xff0d);
        if (state == Alarm) {
            for (int i = 0; i < 5; ++i) f.form->TimerSecTimer();
            QCOMPARE(TimerState.Alarming, 1);
        }
        auto *to = f.form->findChild<QToolButton *>(button);
        QVERIFY(to);
        // From TOP, or during the alarm from RUN/STP, which its start focused.
        const int tabs =
            state == Alarm ? (button == u"BtnStart"_s ? 0 : 1) : (button == u"BtnStart"_s ? 2 : 3);
        for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(to));
        const TTimerState before = TimerState;

        QTest::keyPress(to, Qt::Key_Space);
        QVERIFY(to->isDown());
        QCOMPARE(TimerState.Running, before.Running);
        QCOMPARE(TimerState.Alarming, before.Alarming);
        QTest::keyRelease(to, Qt::Key_Space);
        QVERIFY(!to->isDown());
        QCOMPARE(TimerState.Running, running ? 1 : 0);
        QCOMPARE(TimerState.Alarming, alarming ? 1 : 0);
        QCOMPARE(f.display(), display);
        QCOMPARE(f.child<QToolButton>("BtnStart")->text(), caption);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(to));

        // Digits and Enter on the focused button still reach the timer, once.
        if (running || alarming) return;
        for (quint32 scan : {11u, 12u}) sendNativeKey(to, Qt::Key_2 + int(scan) - 11, {}, scan, 0);
        QCOMPARE(f.display(), u"00:00:23"_s);
        sendNativeKey(to, Qt::Key_Return, {}, XkReturn, 0xff0d);
        QCOMPARE(TimerState.Running, 1);
        QCOMPARE(TimerState.SecsSet, 23u);
    }

    // Enter on a focused button only starts, through the form: it never
    // presses the button, also where the theme lets Enter press buttons.
    void enterNeverPressesAButton_data() {
        // Sixteen rows: two themes, two buttons, two states and two Enter keys. Every one of them
        // expects the same end, a run of two seconds still going.
        QTest::addColumn<bool>("enterTheme");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("counting");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("mods");
        QTest::addColumn<quint32>("scanCode");
        const int kp = int(Qt::KeypadModifier);
        for (const bool theme : {false, true}) {
            const char *t = theme ? "Enter-pressing theme" : "default theme";
            for (const char *button : {"BtnStart", "BtnClear"}) {
                for (const bool counting : {false, true}) {
                    const char *when = counting ? "counting" : "at rest";
                    QTest::addRow("%s, %s, %s, Return", t, button, when)
                        << theme << button << counting << int(Qt::Key_Return) << 0 << XkReturn;
                    QTest::addRow("%s, %s, %s, keypad Enter", t, button, when)
                        << theme << button << counting << int(Qt::Key_Enter) << kp << XkKpEnter;
                }
            }
        }
    }
    void enterNeverPressesAButton() {
        QFETCH(bool, enterTheme);
        QFETCH(QString, button);
        QFETCH(bool, counting);
        QFETCH(int, qtKey);
        QFETCH(int, mods);
        QFETCH(quint32, scanCode);
        std::optional<EnterPressesButtons> theme;
        if (enterTheme) theme.emplace();
        ShownForm f;
        QWidget *top = f.child<QCheckBox>("CBTop");
        sendNativeKey(top, Qt::Key_2, {}, XkDigit2, 0x32, u"2"_s);
        // Already counting, a click on STP would stop the run and one on CLR would clear it, so
        // the state checks at the end catch either.
        if (counting) sendNativeKey(top, Qt::Key_Return, {}, XkReturn, 0xff0d);
        auto *to = f.form->findChild<QToolButton *>(button);
        QVERIFY(to);
        // At rest, a click on RUN would start the timer just as Enter does and leave the same
        // state behind. Counting the clicks is what tells the two apart.
        int clicks = 0;
        connect(to, &QToolButton::clicked, [&] { ++clicks; });
        to->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(to));

        // The press and the release are sent apart so that the button can be examined between
        // them; a button held down by Enter would look normal again afterwards.
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(mods), scanCode, 0, 0);
        QApplication::sendEvent(to, &press);
        QVERIFY2(!to->isDown(), "Enter held the button down");
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::KeyboardModifiers(mods), scanCode, 0, 0);
        QApplication::sendEvent(to, &release);
        QCOMPARE(clicks, 0);
        QCOMPARE(TimerState.Running, 1);
        QCOMPARE(TimerState.SecsSet, 2u);
        QCOMPARE(f.display(), u"00:00:02"_s);
        QCOMPARE(f.child<QToolButton>("BtnStart")->text(), u"STP"_s);
    }

    // A click presses a button but leaves the focus where it was, also
    // when a button has it.
    void clicksLeaveTheFocus_data() {
        // The number of Tabs from TOP decides which control has the focus: 0 leaves it on TOP, 1
        // gives Mute, 2 RUN and 3 CLR. The clicked button is a different control in each row, so a
        // moved focus would show.
        QTest::addColumn<int>("tabs");
        QTest::addColumn<QString>("clicked");
        QTest::newRow("TOP focused, CLR clicked") << 0 << "BtnClear";
        QTest::newRow("Mute focused, RUN clicked") << 1 << "BtnStart";
        QTest::newRow("RUN focused, CLR clicked") << 2 << "BtnClear";
        QTest::newRow("CLR focused, RUN clicked") << 3 << "BtnStart";
    }
    void clicksLeaveTheFocus() {
        QFETCH(int, tabs);
        QFETCH(QString, clicked);
        ShownForm f;
        // RUN needs a time above zero, or the click would open the warning; CLR needs one so that
        // 00:00:00 afterwards proves it cleared.
        sendNativeKey(f.child<QCheckBox>("CBTop"), Qt::Key_5, {}, 14, 0x35, u"5"_s);
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget *>(f.child<QCheckBox>("CBTop")));
        for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        auto *button = f.form->findChild<QToolButton *>(clicked);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), focused);
        // The click did its job: RUN started, CLR cleared.
        if (clicked == u"BtnStart"_s)
            QCOMPARE(TimerState.Running, 1);
        else
            QCOMPARE(f.display(), u"00:00:00"_s);
    }

    // Where X sends a held key's repeats as presses alone: Enter pressed on
    // the warning closes it, and held on, its plain presses and then its
    // release reach the window; they must not open the warning again.
    void warningClosedByAHeldEnterStaysClosed() {
        ShownForm f;
        QWidget *top = f.child<QCheckBox>("CBTop");
        int boxes = 0;
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->property("seen").toBool()) return;
            box->setProperty("seen", true);
            // A second box is the failure this test looks for. It is counted and then rejected, so
            // that the test ends and reports it.
            if (++boxes > 1) {
                box->reject();
                return;
            }
            sendEnter(QApplication::focusWidget(), QEvent::KeyPress, 1000, false);
            // Queued, so that the rest of the held key arrives at the main window after the box
            // has taken the press and closed.
            QTimer::singleShot(0, top, [top] {
                // This gives five presses, at 1250, 1283, 1316, 1349 and 1382; the next would be
                // 1415. None has the repeat flag, so only their times and the missing releases
                // between them show that the key is still held.
                for (quint64 t = 1250; t <= 1400; t += 33)
                    sendEnter(top, QEvent::KeyPress, t, false);
                sendEnter(top, QEvent::KeyRelease, 1500, false);
            });
        });
        closer.start();
        // An ordinary tap, down at 100 and up at 180, opens the warning at 00:00:00.
        sendEnter(top, QEvent::KeyPress, 100, false);
        sendEnter(top, QEvent::KeyRelease, 180, false);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTest::qWait(100);
        closer.stop();
        QCOMPARE(boxes, 1);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(TimerState.Running, 0);
    }

    // Under a screen reader the warning closes with Return, Space or Escape,
    // tapped (the release comes before the press's copy, and the release's
    // copy never reaches the closed box) or held (the release comes after
    // the box has closed), and the next Return in the window starts a run;
    // also after a command in the box that the reader kept (Orca's
    // where-am-I, keypad Enter, or its review keys), whose copy never came.
    void warningClosesUnderAScreenReader_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("command");
        for (const auto &[name, key] :
             {std::pair{"Return", Qt::Key_Return}, std::pair{"Space", Qt::Key_Space},
              std::pair{"Escape", Qt::Key_Escape}}) {
            for (const auto &[after, command] :
                 {std::pair{"", 0}, std::pair{" after where-am-I", int(Qt::Key_Enter)},
                  std::pair{" after line review", int(Qt::Key_Up)}}) {
                QTest::addRow("%s tapped%s", name, after) << int(key) << false << command;
                QTest::addRow("%s held%s", name, after) << int(key) << true << command;
            }
        }
    }
    void warningClosesUnderAScreenReader() {
        QFETCH(int, key);
        QFETCH(bool, held);
        QFETCH(int, command);
        ReaderBridge reader(command);
        ShownForm f;
        QWindow *window = f.form->windowHandle();
        // Keys as the platform sends them, stamped with the time; the bridge
        // keeps them from going further until the event loop runs.
        quint64 now = 1000;
        const auto send = [&now](QWindow *to, QEvent::Type type, int k) {
            QKeyEvent ev(type, k, Qt::NoModifier, 0, 0, 0,
                         k == Qt::Key_Space ? u" "_s
                         : k == Qt::Key_1   ? u"1"_s
                                            : QString());
            ev.setTimestamp(now += 40);
            QSpontaneKeyEvent::setSpontaneous(&ev);
            QApplication::instance()->notify(to, &ev);
        };
        const auto tap = [&send](QWindow *to, int k) {
            send(to, QEvent::KeyPress, k);
            send(to, QEvent::KeyRelease, k);
        };
        int boxes = 0;
        bool trapped = false;
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->property("seen").toBool()) return;
            QWidget *on = QApplication::focusWidget();
            if (!on || on->window() != box || !box->windowHandle()->isActive()) return;
            box->setProperty("seen", true);
            if (++boxes > 1) return box->reject();
            QWindow *boxWindow = box->windowHandle();
            if (command) tap(boxWindow, command);
            if (!held) {
                tap(boxWindow, key);
            } else {
                // Held as a person holds it: the press's copy arrives
                // meanwhile, and the release goes to the window that then has
                // the focus (the box still, for Space, which acts on it).
                send(boxWindow, QEvent::KeyPress, key);
                QTest::qWait(120);
                send(box->isVisible() ? boxWindow : window, QEvent::KeyRelease, key);
            }
            // Closes the box for the checks below, where the key did not.
            QTimer::singleShot(1000, box, [&trapped, box] {
                trapped = true;
                box->reject();
            });
        });
        closer.start();
        tap(window, Qt::Key_Return);
        QTRY_VERIFY(boxes == 1 && !QApplication::activeModalWidget());
        QTest::qWait(50);
        closer.stop();
        QCOMPARE(boxes, 1);
        QVERIFY2(!trapped, "the key did not close the box");
        QCOMPARE(TimerState.Running, 0);
        // As the window manager gives the window back its focus.
        QApplication::setActiveWindow(f.form.get());

        tap(window, Qt::Key_1);
        tap(window, Qt::Key_Return);
        QTRY_COMPARE(f.display(), u"00:00:01"_s);
        QTRY_COMPARE(TimerState.Running, 1);
        QCOMPARE(boxes, 1);
    }

private:
    // Unscoped, so that its values compare directly with the int fetched from the test data.
    enum State { Rest, Counting, Alarm };

    // A one-second run that has reached its alarm.
    static void toAlarm(ShownForm &f) {
        // One second is set and started, and the single tick uses it up. Two beeps then bring the
        // window to the red that the colour tests need.
        f.form->CBTopKeyUp('1');
        f.form->CBTopKeyUp(13);
        f.form->TimerSecTimer();
        QCOMPARE(TimerState.Alarming, 1);
        f.form->TimerBeepTimer();
        f.form->TimerBeepTimer();
        QCOMPARE(f.shownColour(), AlarmRed);
    }

    // Pixels on a frame two pixels inside the button's edge, clear of its
    // caption, that show the caption's colour; -1 when one shows neither
    // that nor the window's colour.
    static int markPixels(const ShownForm &f, const QToolButton &button) {
        // The picture is taken from the form, not from the button, so the window's colour behind
        // the flat button is in it.
        const QImage shot = f.form->grab(button.geometry()).toImage();
        const QColor window = button.palette().color(QPalette::Window);
        const QColor caption = button.palette().color(QPalette::ButtonText);
        // Rect edges are inclusive: a button 40 by 20 has its frame at columns 2 and 37 and rows 2
        // and 17.
        const QRect r = button.rect().adjusted(2, 2, -2, -2);
        int marked = 0;
        bool stray = false;
        const auto at = [&](int x, int y) {
            // Coordinates are in logical pixels while the image holds device pixels, so they are
            // scaled by the ratio first.
            const QColor seen = shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio());
            marked += seen == caption;
            stray = stray || (seen != caption && seen != window);
        };
        // The rows take the corners and the columns leave them out, so no pixel counts twice. In
        // the 40 by 20 example that is 2 × 36 + 2 × 14 = 100 pixels at most.
        for (int x = r.left(); x <= r.right(); ++x) at(x, r.top()), at(x, r.bottom());
        for (int y = r.top() + 1; y < r.bottom(); ++y) at(r.left(), y), at(r.right(), y);
        return stray ? -1 : marked;
    }

    // Sends one half of a key stroke, so that a test can part a press from its release and place
    // either on another window. The timestamp is set by hand because an event built this way has
    // none, and the tests of held keys depend on it.
    static void sendEnter(QWidget *to, QEvent::Type type, quint64 timeMs, bool repeat) {
        QKeyEvent ev(type, Qt::Key_Return, Qt::NoModifier, XkReturn, 0xff0d, 0, u"\r"_s, repeat);
        ev.setTimestamp(timeMs);
        QApplication::sendEvent(to, &ev);
    }
};

QTEST_MAIN(TestKeyRouting)
#include "tst_keyrouting.moc"
