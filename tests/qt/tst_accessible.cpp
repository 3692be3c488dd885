// SPDX-License-Identifier: MIT
// What assistive technology is told about the real form: what each control
// reads as, and the alarm's start.
#include <QAccessible>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "accessibility.h"
#include "formfixture.h"

using namespace corvana;
using namespace corvana::qt;
using namespace corvana::testing;
using namespace Qt::StringLiterals;

namespace {

// The notification the alarm shows to assistive technology, if any yet.
QAccessibleInterface *notice(TMainForm &form) {
    for (auto *w : form.findChildren<AlarmNotice *>()) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (iface && iface->role() == QAccessible::Notification) return iface;
    }
    return nullptr;
}

// Two states count as silent: no notice at all, and a notice whose interface is marked invisible.
// The form is therefore free to keep one notice and hide it between alarms.
bool announced(TMainForm &form) {
    QAccessibleInterface *n = notice(form);
    return n && !n->state().invisible;
}

// The cast only satisfies Qt's signature, which takes a non-const object; nothing here changes the
// widget.
QAccessibleInterface *of(const QWidget *w) {
    return QAccessible::queryAccessibleInterface(const_cast<QWidget *>(w));
}

}  // namespace

class TestAccessible : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void controlsRead_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("reads");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("read");
        // Orca reads the description when the window appears and is activated.
        QTest::newRow("window is a frame named by its title, its use its description")
            << "TMainForm" << int(QAccessible::Window) << "Corvana Timer"
            << "Type the duration's digits and press Enter; when the time is up, Space stops "
               "the alarm"
            << true;
        // A field reads as what it counts and its digits, in its name: a
        // label's description is not read in Orca's flat review.
        QTest::newRow("hours") << "LabHH" << int(QAccessible::StaticText) << "Hours 00"
                               << "" << true;
        QTest::newRow("minutes") << "LabMM" << int(QAccessible::StaticText) << "Minutes 01"
                                 << "" << true;
        QTest::newRow("seconds") << "LabSS" << int(QAccessible::StaticText) << "Seconds 30"
                                 << "" << true;
        QTest::newRow("first colon passed over") << "Label1" << int(QAccessible::StaticText) << ":"
                                                 << "" << false;
        QTest::newRow("second colon passed over") << "Label2" << int(QAccessible::StaticText) << ":"
                                                  << "" << false;
        // espeak-ng spells a word in capitals: the controls are named by words,
        // their captions are their descriptions.
        QTest::newRow("run button") << "BtnStart" << int(QAccessible::Button) << "Run"
                                    << "RUN" << true;
        QTest::newRow("clear button") << "BtnClear" << int(QAccessible::Button) << "Clear"
                                      << "CLR" << true;
        QTest::newRow("top box") << "CBTop" << int(QAccessible::CheckBox) << "Always on top"
                                 << "TOP" << true;
        QTest::newRow("mute box") << "CBMute" << int(QAccessible::CheckBox) << "Mute"
                                  << "Mute" << true;
    }
    void controlsRead() {
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, reads);
        QFETCH(QString, description);
        QFETCH(bool, read);
        ShownForm f;
        for (std::uint16_t key : {'1', '3', '0'}) f.form->CBTopKeyUp(key);
        QCOMPARE(f.display(), u"00:01:30"_s);
        QWidget *w = name == u"TMainForm"_s ? f.form.get() : f.form->findChild<QWidget *>(name);
        QVERIFY(w);
        QAccessibleInterface *iface = of(w);
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(iface->text(QAccessible::Name), reads);
        QCOMPARE(iface->text(QAccessible::Description), description);
        QCOMPARE(!iface->state().invisible, read);
    }

    // What the user did is told as a notification that appears, one at a
    // time, a new one for each sentence (Orca speaks a notification as it
    // shows, and Qt 6.4 cannot tell it of a changed name), in a status bar,
    // where Orca does not say "notification" before each one.
    void whatHappensIsAnnounced() {
        ShownForm f;
        // The sentences that appeared since the last look, each marked once heard.
        const auto said = [&f]() -> QStringList {
            QStringList out;
            for (auto *w : f.form->findChildren<Announcement *>()) {
                QAccessibleInterface *iface = of(w);
                if (w->property("heard").toBool() || iface->state().invisible) continue;
                w->setProperty("heard", true);
                // A notification that shows nothing.
                if (iface->role() != QAccessible::Notification || !iface->rect().isEmpty())
                    out << u"(not an unseen notification)"_s;
                if (iface->parent()->role() != QAccessible::StatusBar)
                    out << u"(not in a status bar)"_s;
                out << iface->text(QAccessible::Name);
            }
            return out;
        };
        f.form->CBTopKeyUp('9');
        QCOMPARE(said(), QStringList{u"9 seconds"_s});
        f.form->CBTopKeyUp(13);
        QCOMPARE(said(), QStringList{u"Stop. Counting down 9 seconds"_s});
        // The button's name follows its caption.
        QAccessibleInterface *run = of(f.child<QToolButton>("BtnStart"));
        QCOMPARE(run->text(QAccessible::Name), u"Stop"_s);
        QCOMPARE(run->text(QAccessible::Description), u"STP"_s);
        f.form->TimerSecTimer();
        QCOMPARE(said(), QStringList{});
        f.form->CBTopKeyUp('4');
        QCOMPARE(said(), QStringList{u"8 seconds left"_s});
        f.form->BtnStartClick();
        QCOMPARE(said(), QStringList{u"Run. Stopped, 9 seconds set"_s});
        // Only the last sentence stays.
        QCOMPARE(f.form->findChildren<Announcement *>().size(), 1);
    }

    // The events themselves are read at the desktop, through AT-SPI.
    void alarmStartIsAnnounced() {
        ShownForm f;
        f.form->CBTopKeyUp('2');
        f.form->CBTopKeyUp(13);
        f.form->TimerSecTimer();
        QVERIFY(!announced(*f.form));
        const QString title = f.form->windowTitle();

        f.form->TimerSecTimer();
        QVERIFY(f.child<QTimer>("TimerBeep")->isActive());
        QVERIFY(announced(*f.form));
        QAccessibleInterface *n = notice(*f.form);
        QCOMPARE(n->text(QAccessible::Name), u"Time is up"_s);
        // The last of the window's children, after everything that is read.
        QCOMPARE(n->parent()->indexOfChild(n), n->parent()->childCount() - 1);
        // Only assistive technology hears it: the window shows what it showed.
        QCOMPARE(f.form->windowTitle(), title);
        QCOMPARE(f.display(), u"00:00:02"_s);
        QVERIFY(n->rect().isEmpty());
        for (int i = 0; i < 4; ++i) f.form->TimerBeepTimer();
        QVERIFY(announced(*f.form));

        f.form->BtnStartClick();
        QVERIFY(!announced(*f.form));
        // The next alarm shows it again.
        f.form->CBTopKeyUp(13);
        f.form->TimerSecTimer();
        QVERIFY(!announced(*f.form));
        f.form->TimerSecTimer();
        QVERIFY(announced(*f.form));
        // CLR silences the alarm: nothing left to announce.
        f.form->BtnClearClick();
        QVERIFY(!announced(*f.form));
    }
};

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
