// SPDX-License-Identifier: MIT
// What a screen reader is told: a sentence for each thing the user does that
// the window shows only by sight, the new caption first, and nothing on a tick.
#include "announcements.h"
#include "logicfixture.h"

using namespace corvana;
using namespace corvana::testing;

namespace {

using Said = std::vector<std::string>;

}  // namespace

class TestAnnouncements : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void durationsReadAsSaid_data() {
        QTest::addColumn<uint>("h");
        QTest::addColumn<uint>("m");
        QTest::addColumn<uint>("s");
        QTest::addColumn<QString>("said");
        QTest::newRow("nothing") << 0u << 0u << 0u << "0 seconds";
        QTest::newRow("one of each") << 1u << 1u << 1u << "1 hour 1 minute 1 second";
        QTest::newRow("empty fields left out") << 2u << 0u << 5u << "2 hours 5 seconds";
        QTest::newRow("face value") << 0u << 0u << 99u << "99 seconds";
        QTest::newRow("largest") << 99u << 99u << 99u << "99 hours 99 minutes 99 seconds";
    }
    void durationsReadAsSaid() {
        QFETCH(uint, h);
        QFETCH(uint, m);
        QFETCH(uint, s);
        QFETCH(QString, said);
        QCOMPARE(qs(announcements::duration(h, m, s)), said);
    }

    void aRunFromEntryToAcknowledgement() {
        FormCreate();
        FakeWindow w;
        typeDigits(w, "13");
        QCOMPARE(w.said, (Said{"1 second", "13 seconds"}));
        w.said.clear();
        ProcessKey(w, VkReturn);
        QCOMPARE(w.said, Said{"Stop. Counting down 13 seconds"});
        w.said.clear();
        // The ticks say nothing; a key the count ignores is answered with the time left.
        for (int i = 0; i < 3; ++i) tickSec(w);
        QCOMPARE(w.said, Said{});
        typeDigits(w, "5\r");
        QCOMPARE(w.said, (Said{"10 seconds left", "10 seconds left"}));
        w.said.clear();
        BtnStartClick(w);
        QCOMPARE(w.said, Said{"Run. Stopped, 13 seconds set"});
        w.said.clear();

        BtnStartClick(w);
        runToEnd(w);
        for (int i = 0; i < 4; ++i) tickBeep(w);
        QCOMPARE(w.said, Said{"Stop. Counting down 13 seconds"});
        w.said.clear();
        typeDigits(w, "2");
        QCOMPARE(w.said, Said{"Time is up, Stop acknowledges"});
        w.said.clear();
        BtnStartClick(w);
        QCOMPARE(w.said, Said{"Run. Alarm acknowledged"});
        QCOMPARE(w.caption, "RUN");
    }

    // After CLR during an alarm the button reads RUN but still acknowledges:
    // the reader is told so, and again on every CLR until it is pressed.
    void clearSaysWhatTheButtonNowDoes() {
        FormCreate();
        FakeWindow w;
        typeDigits(w, "2");
        ProcessKey(w, VkReturn);
        runToEnd(w);
        w.said.clear();
        BtnClearClick(w);
        BtnClearClick(w);
        QCOMPARE(w.said, (Said{"Run. Alarm silenced, Run acknowledges it",
                               "Run. Alarm silenced, Run acknowledges it"}));
        w.said.clear();
        BtnStartClick(w);
        BtnClearClick(w);
        QCOMPARE(w.said, (Said{"Run. Alarm acknowledged", "Run. Cleared"}));
    }

    // Coming back to the window tells what it is doing, and nothing at rest.
    void comingBackToTheWindowTellsTheTimeLeft() {
        FormCreate();
        FakeWindow w;
        FormActivate(w);
        typeDigits(w, "1");
        w.said.clear();
        FormActivate(w);
        QCOMPARE(w.said, Said{});
        typeDigits(w, "5\r");
        tickSec(w);
        w.said.clear();
        FormActivate(w);
        QCOMPARE(w.said, Said{"14 seconds left"});
        runToEnd(w);
        w.said.clear();
        FormActivate(w);
        QCOMPARE(w.said, Said{"Time is up, Stop acknowledges"});
    }

    // Tab, Space and the other keys the form passes on are Orca's to echo.
    void otherKeysSayNothing() {
        FormCreate();
        FakeWindow w;
        typeDigits(w, "9");
        ProcessKey(w, VkReturn);
        w.said.clear();
        for (std::uint16_t key : {std::uint16_t(9), std::uint16_t(32), std::uint16_t(16)})
            ProcessKey(w, key);
        QCOMPARE(w.said, Said{});
    }
};

QTEST_MAIN(TestAnnouncements)
#include "tst_announcements.moc"
