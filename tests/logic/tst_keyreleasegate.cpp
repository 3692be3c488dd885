// SPDX-License-Identifier: MIT
// Which key releases count: only those whose first, non-repeat press the
// window saw, also when the platform reads an auto-repeat pair apart.
#include <QtTest>

#include "keyreleasegate.h"
#include "physicalkey.h"

using namespace corvana;

namespace {

constexpr std::uint64_t Enter = 36;
constexpr std::uint64_t Two = 11;

// One key event: its key, press (in the window or in a box) or release, its
// time, and the platform's repeat flag.
struct KeyEvent {
    enum Kind { Press, BoxPress, Release, LetGoElsewhere };
    std::uint64_t key;
    Kind kind;
    std::uint64_t timeMs;
    bool repeat;
};

// Key events as words: an optional key digit, then P, B, R or U (press in the
// window, press a box took, release, found up with its release gone to
// another window) and the time in ms, the letter in lower case when the
// platform flags the event as an auto-repeat. Without a digit the key is Enter.
QList<KeyEvent> parseEvents(const QString &words) {
    QList<KeyEvent> out;
    for (QString w : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        std::uint64_t key = Enter;
        if (w.at(0).isDigit()) {
            key = static_cast<std::uint64_t>(w.at(0).digitValue());
            w.remove(0, 1);
        }
        const QChar kind = w.at(0).toUpper();
        const auto k = kind == QLatin1Char('P')   ? KeyEvent::Press
                       : kind == QLatin1Char('B') ? KeyEvent::BoxPress
                       : kind == QLatin1Char('U') ? KeyEvent::LetGoElsewhere
                                                  : KeyEvent::Release;
        out.push_back({key, k, w.mid(1).toULongLong(), w.at(0).isLower()});
    }
    return out;
}

// Feeds one event to the gate; true when it is a release that counts.
bool feed(KeyReleaseGate &gate, const KeyEvent &e) {
    switch (e.kind) {
        case KeyEvent::Press:
            gate.press(e.key, e.timeMs, e.repeat);
            return false;
        case KeyEvent::BoxPress:
            gate.pressElsewhere(e.key, e.timeMs, e.repeat);
            return false;
        case KeyEvent::Release:
            return gate.release(e.key, e.timeMs, e.repeat);
        case KeyEvent::LetGoElsewhere:
            gate.letGoElsewhere(e.key);
            return false;
    }
    return false;
}

}  // namespace

class TestKeyReleaseGate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void releasesThatCount_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("counted");
        QTest::newRow("a tap") << "P10 R90" << 1;
        QTest::newRow("a release without its press (it closed a box)") << "R90" << 0;
        QTest::newRow("held here: the repeats are not releases")
            << "P10 r600 p600 r630 p630 R900" << 1;
        QTest::newRow("held after its press closed a box") << "r600 p600 r630 p630 R900" << 0;
        QTest::newRow("held after a box closed, one repeat pair read apart")
            << "r600 p600 R630 P630 r660 p660 R900" << 0;
        QTest::newRow("held here, one repeat pair read apart: still one release")
            << "P10 R630 P630 R900" << 1;
        QTest::newRow("two taps") << "P10 R90 P200 R280" << 2;
        QTest::newRow("events without times (synthesised)") << "P0 R0 P0 R0" << 2;
        // X's detectable auto-repeat: a held key repeats as presses alone.
        QTest::newRow("held here, repeats as presses alone") << "P10 P600 P630 P660 R900" << 1;
        QTest::newRow("held on a box that its press closed, repeats as presses alone")
            << "B10 P600 P630 R900" << 0;
        QTest::newRow("held on a box, flagged repeats") << "B10 p600 r600 R900" << 0;
        QTest::newRow("a tap on a box, then one in the window") << "B10 R90 P200 R280" << 1;
        QTest::newRow("a tap in the window, then the box takes the next")
            << "P10 R90 B200 R280" << 1;
        QTest::newRow("pressed here, let go over another window, then a tap")
            << "P10 U500 P600 R680" << 1;
    }
    void releasesThatCount() {
        QFETCH(QString, events);
        QFETCH(int, counted);
        KeyReleaseGate gate;
        int n = 0;
        for (const KeyEvent &e : parseEvents(events))
            if (feed(gate, e)) ++n;
        QCOMPARE(n, counted);
    }

    // Keys count in the order they are let go, whatever the order of their
    // presses and repeats.
    void releaseOrder_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("typed");
        QTest::newRow("5 held, 6 tapped, 5 let go: repeats as presses alone")
            << "5P10 5P600 5P630 6P700 6R780 5R900"
            << "65";
        QTest::newRow("5 held, 6 tapped, 5 let go: flagged repeat pairs")
            << "5P10 5r600 5p600 6P700 6R780 5R900"
            << "65";
        QTest::newRow("5 held, 6 held, 6 let go first: repeats as presses alone")
            << "5P10 5P600 6P700 6P1200 6P1230 6R1300 5R1400"
            << "65";
        QTest::newRow("5 held, 6 held, 5 let go first") << "5P10 6P700 6P1200 5R1250 6R1300"
                                                        << "56";
    }
    void releaseOrder() {
        QFETCH(QString, events);
        QFETCH(QString, typed);
        KeyReleaseGate gate;
        QString out;
        for (const KeyEvent &e : parseEvents(events))
            if (feed(gate, e)) out += QString::number(e.key);
        QCOMPARE(out, typed);
    }

    // What a box opened by a release may take for a press: the events before
    // the last one went to the window or the box, the last is the press.
    void repeatPresses_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<bool>("repeats");
        QTest::newRow("flagged by the platform") << "P10 p700" << true;
        QTest::newRow("a pair read apart: its release opened the box") << "P10 R700 P700" << true;
        QTest::newRow("a pair read apart, the press before it unseen") << "R700 P700" << true;
        QTest::newRow("a fresh press after the release") << "P10 R700 P950" << false;
        QTest::newRow("a first press") << "P10" << false;
        QTest::newRow("events without times (synthesised)") << "P0 R0 P0" << false;
        QTest::newRow("a press of a key down already (repeats as presses alone)")
            << "P10 P600" << true;
        QTest::newRow("a press of a key a box took") << "B10 P600" << true;
        QTest::newRow("a fresh press after the box's key came up") << "B10 R90 P200" << false;
        QTest::newRow("a fresh press after the box's key was let go elsewhere")
            << "B10 U90 P200" << false;
    }
    void repeatPresses() {
        QFETCH(QString, events);
        QFETCH(bool, repeats);
        QList<KeyEvent> all = parseEvents(events);
        const KeyEvent last = all.takeLast();
        KeyReleaseGate gate;
        for (const KeyEvent &e : all) feed(gate, e);
        QCOMPARE(gate.repeats(Enter, last.timeMs, last.repeat), repeats);
        QVERIFY(!gate.repeats(Two, last.timeMs, false));
    }

    void keysPairOnlyWithThemselves() {
        KeyReleaseGate gate;
        gate.press(Two, 10, false);
        QVERIFY(!gate.release(Enter, 20, false));
        QVERIFY(gate.release(Two, 30, false));
        QVERIFY(!gate.release(Two, 40, false));
    }

    // Both front ends name a press and a release the same way: whether a
    // release ends a press turns on their two names being equal.
    void pressAndReleaseNamed_data() {
        QTest::addColumn<quint32>("pressScan");
        QTest::addColumn<quint32>("pressCode");
        QTest::addColumn<quint32>("releaseScan");
        QTest::addColumn<quint32>("releaseCode");
        QTest::addColumn<bool>("counts");
        QTest::newRow("Shift let go first: 2 down, @ up, one key")
            << 11u << quint32('2') << 11u << quint32('@') << true;
        QTest::newRow("another key with the same code is another key")
            << 11u << quint32('2') << 90u << quint32('2') << false;
        QTest::newRow("keypad Enter is not the main Enter (extended bit)")
            << 0x11Cu << 13u << 0x1Cu << 13u << false;
        QTest::newRow("synthesised input pairs by its code") << 0u << 13u << 0u << 13u << true;
        QTest::newRow("synthesised keys with other codes stay apart")
            << 0u << quint32('A') << 0u << quint32('B') << false;
        QTest::newRow("a synthesised key is not the real key whose scan code its code is")
            << 0u << 36u << 36u << 36u << false;
        QTest::newRow("nor is the largest code the largest scan code")
            << 0u << 0xFFFFFFFFu << 0xFFFFFFFFu << 0u << false;
    }
    void pressAndReleaseNamed() {
        QFETCH(quint32, pressScan);
        QFETCH(quint32, pressCode);
        QFETCH(quint32, releaseScan);
        QFETCH(quint32, releaseCode);
        QFETCH(bool, counts);
        KeyReleaseGate gate;
        gate.press(physicalKeyName(pressScan, pressCode), 10, false);
        QCOMPARE(gate.release(physicalKeyName(releaseScan, releaseCode), 20, false), counts);
    }
};

QTEST_GUILESS_MAIN(TestKeyReleaseGate)
#include "tst_keyreleasegate.moc"
