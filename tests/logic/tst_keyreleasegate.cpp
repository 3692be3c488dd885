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

}  // namespace

Q_DECLARE_METATYPE(QList<KeyEvent>)

class TestKeyReleaseGate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void releasesThatCount_data() {
        QTest::addColumn<QList<KeyEvent>>("events");
        QTest::addColumn<int>("counted");
        QTest::newRow("a tap") << QList<KeyEvent>{{true, 10, false}, {false, 90, false}} << 1;
        QTest::newRow("a release without its press (it closed a box)")
            << QList<KeyEvent>{{false, 90, false}} << 0;
        QTest::newRow("held here: the repeats are not releases")
            << QList<KeyEvent>{{true, 10, false},
                               {false, 600, true}, {true, 600, true},
                               {false, 630, true}, {true, 630, true},
                               {false, 900, false}}
            << 1;
        QTest::newRow("held after its press closed a box")
            << QList<KeyEvent>{{false, 600, true}, {true, 600, true},
                               {false, 630, true}, {true, 630, true},
                               {false, 900, false}}
            << 0;
        QTest::newRow("held after a box closed, one repeat pair read apart")
            << QList<KeyEvent>{{false, 600, true}, {true, 600, true},
                               {false, 630, false}, {true, 630, false},
                               {false, 660, true}, {true, 660, true},
                               {false, 900, false}}
            << 0;
        QTest::newRow("held here, one repeat pair read apart: still one release")
            << QList<KeyEvent>{{true, 10, false},
                               {false, 630, false}, {true, 630, false},
                               {false, 900, false}}
            << 1;
        QTest::newRow("two taps") << QList<KeyEvent>{{true, 10, false}, {false, 90, false},
                                                     {true, 200, false}, {false, 280, false}}
                                  << 2;
        QTest::newRow("events without times (synthesised)")
            << QList<KeyEvent>{{true, 0, false}, {false, 0, false},
                               {true, 0, false}, {false, 0, false}}
            << 2;
    }
    void releasesThatCount() {
        QFETCH(QList<KeyEvent>, events);
        QFETCH(int, counted);
        KeyReleaseGate gate;
        int n = 0;
        for (const KeyEvent &e : events) {
            if (e.press)
                gate.press(Enter, e.timeMs, e.repeat);
            else if (gate.release(Enter, e.timeMs, e.repeat))
                ++n;
        }
        QCOMPARE(n, counted);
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
