// SPDX-License-Identifier: MIT
// Which key releases count: only those whose first, non-repeat press the
// window saw, also when the platform reads an auto-repeat pair apart.
#include <QtTest>

#include "keyreleasegate.h"

using namespace corvana;

namespace {

constexpr std::uint64_t Enter = 36;
constexpr std::uint64_t Two = 11;

// One key event: press or release, its time, and the platform's repeat flag.
struct KeyEvent {
    bool press;
    std::uint64_t timeMs;
    bool repeat;
};

// Events of one key as words: P or R (press, release) and the time in ms, in
// lower case when the platform flags the event as an auto-repeat.
QList<KeyEvent> parseEvents(const QString &words) {
    QList<KeyEvent> out;
    for (const QString &w : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QChar kind = w.at(0);
        out.push_back({kind.toUpper() == QLatin1Char('P'), w.mid(1).toULongLong(), kind.isLower()});
    }
    return out;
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
    }
    void releasesThatCount() {
        QFETCH(QString, events);
        QFETCH(int, counted);
        KeyReleaseGate gate;
        int n = 0;
        for (const KeyEvent &e : parseEvents(events)) {
            if (e.press)
                gate.press(Enter, e.timeMs, e.repeat);
            else if (gate.release(Enter, e.timeMs, e.repeat))
                ++n;
        }
        QCOMPARE(n, counted);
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
    }
    void repeatPresses() {
        QFETCH(QString, events);
        QFETCH(bool, repeats);
        QList<KeyEvent> all = parseEvents(events);
        const KeyEvent last = all.takeLast();
        KeyReleaseGate gate;
        for (const KeyEvent &e : all) {
            if (e.press)
                gate.press(Enter, e.timeMs, e.repeat);
            else
                gate.release(Enter, e.timeMs, e.repeat);
        }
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
};

QTEST_GUILESS_MAIN(TestKeyReleaseGate)
#include "tst_keyreleasegate.moc"
