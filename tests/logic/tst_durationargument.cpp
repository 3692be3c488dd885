// SPDX-License-Identifier: MIT
// A duration on the command line: which forms are taken and what they fill
// in, what is refused and why, and that the keys it becomes start the timer
// as the same digits typed and Enter would.
#include <string>
#include <vector>

#include "durationargument.h"
#include "logicfixture.h"

using namespace corvana;
using namespace corvana::testing;
using namespace Qt::StringLiterals;

namespace {

// Joins the six cells into one string, so a failed comparison prints the time as it would be
// typed. A cell above 9 would add a character and so fail the comparison as well.
QString cells(const std::array<std::uint16_t, 6> &digits) {
    QString out;
    for (std::uint16_t d : digits) out += QString::number(d);
    return out;
}

}  // namespace

// Each test reads rows from its _data partner. A row for an accepted text gives the cells it must
// fill, and a row for a refused one gives a piece of the message. Only accepted() goes on to drive
// a timer with the result; the others look at the parser's answer alone.
class TestDurationArgument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row, not just once per test, so no row starts with the
    // TimerState of the one before.
    void init() { FormCreate(); }

    // The digits column holds the cells as HHMMSS, and secs is the time they stand for once run.
    // Both are given because different cells can mean the same time: 000099 and 000139 are both 99
    // seconds.
    void accepted_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<quint32>("secs");
        QTest::newRow("M:SS") << QByteArray("1:30") << "000130" << 90u;
        QTest::newRow("digits as typed") << QByteArray("130") << "000130" << 90u;
        QTest::newRow("MM:SS") << QByteArray("25:00") << "002500" << 1500u;
        QTest::newRow("H:MM:SS") << QByteArray("1:00:00") << "010000" << 3600u;
        QTest::newRow("HH:MM:SS") << QByteArray("12:34:56") << "123456" << 45296u;
        // Fields written with a colon are not carried over: 99 seconds stay 99 in their cells.
        // With a unit they are, so 90s further down becomes 1:30.
        QTest::newRow("fields at face value") << QByteArray("0:99") << "000099" << 99u;
        // 99 hours, 99 minutes and 99 seconds make 356400 + 5940 + 99 = 362439 seconds, the most
        // six cells can hold and the limit for times with units too.
        QTest::newRow("the longest") << QByteArray("99:99:99") << "999999" << 362439u;
        QTest::newRow("six digits") << QByteArray("999999") << "999999" << 362439u;
        QTest::newRow("one digit is seconds") << QByteArray("5") << "000005" << 5u;
        QTest::newRow("leading zeros") << QByteArray("000001") << "000001" << 1u;
        QTest::newRow("zero hours, a second") << QByteArray("0:00:01") << "000001" << 1u;
        QTest::newRow("two-digit minutes with a zero") << QByteArray("05:00") << "000500" << 300u;
        // With units, as sleep(1) and other timers take them: hours, minutes
        // and seconds as a clock shows them.
        QTest::newRow("minutes") << QByteArray("25m") << "002500" << 1500u;
        QTest::newRow("min") << QByteArray("5min") << "000500" << 300u;
        QTest::newRow("an hour") << QByteArray("1h") << "010000" << 3600u;
        QTest::newRow("hours and minutes") << QByteArray("1h30m") << "013000" << 5400u;
        QTest::newRow("seconds past a minute") << QByteArray("90s") << "000130" << 90u;
        QTest::newRow("a decimal") << QByteArray("1.5m") << "000130" << 90u;
        QTest::newRow("no digit before the point") << QByteArray(".5h") << "003000" << 1800u;
        // A last number without a unit takes the next smaller one: 23 after h is minutes, so 3600
        // + 1380 = 4980 seconds.
        QTest::newRow("minutes after hours, no unit") << QByteArray("1h23") << "012300" << 4980u;
        QTest::newRow("seconds after minutes, no unit") << QByteArray("1m5") << "000105" << 65u;
        // 150 minutes are 9000 seconds, split again into 2 hours and 30 minutes, as the minute
        // cells have no room for 150.
        QTest::newRow("minutes past the field's 99") << QByteArray("150m") << "023000" << 9000u;
        QTest::newRow("words, any case") << QByteArray("2Hours15MINUTES") << "021500" << 8100u;
        QTest::newRow("abbreviations") << QByteArray("1hr2mins3secs") << "010203" << 3723u;
        QTest::newRow("all three") << QByteArray("1h2m3s") << "010203" << 3723u;
        // 1.1 * 60 in binary floating point is a hair over 66.
        QTest::newRow("a decimal kept exact") << QByteArray("1.1m") << "000106" << 66u;
        QTest::newRow("a fraction of a second counts whole")
            << QByteArray("90.2s") << "000131" << 91u;
        // Rounding up comes before the check for zero, so a tiny time runs for one second and is
        // not refused.
        QTest::newRow("less than a second is one") << QByteArray("0.001s") << "000001" << 1u;
        // The hours stop at 99 and the rest moves down: 360000 - 356400 leaves 3600 seconds, which
        // go into the minute cells as 60.
        QTest::newRow("beyond 99 hours, at face value")
            << QByteArray("100h") << "996000" << 360000u;
        // After 99 hours 6039 seconds remain. They fit only as 99 minutes and 99 seconds, which
        // fills every cell.
        QTest::newRow("the longest with units") << QByteArray("100h40m39s") << "999999" << 362439u;
        QTest::newRow("a fraction to the longest")
            << QByteArray("362438.5s") << "999999" << 362439u;
    }
    void accepted() {
        QFETCH(QByteArray, text);
        QFETCH(QString, digits);
        QFETCH(quint32, secs);
        const DurationArgument d = parseDuration(text.toStdString());
        QVERIFY2(d.accepted(), d.Error.c_str());
        QCOMPARE(cells(d.Digits), digits);

        // Its keys do what typing the same cells and Enter does.
        FakeWindow typed;
        // The carriage return stands for Enter, so the typed timer is already running when its
        // state is copied.
        typeDigits(typed, (digits.toStdString() + "\r").c_str());
        const TTimerState afterTyping = TimerState;
        // The typed run has to be cleared away first. Otherwise the keys below would reach a timer
        // that is already counting, and not an empty one.
        FormCreate();
        FakeWindow given;
        for (std::uint16_t key : durationKeys(d.Digits)) ProcessKey(given, key);
        // Compares the whole state, so a key too many or too few shows even where the seconds
        // agree.
        QCOMPARE(TimerState, afterTyping);
        QCOMPARE(TimerState.SecsSet, secs);
        QCOMPARE(TimerState.Running, std::uint16_t(1));
        QCOMPARE(qs(given.display()), qs(typed.display()));
        QCOMPARE(qs(given.caption), u"STP"_s);
        QVERIFY(given.secEnabled);
        QCOMPARE(given.warnings, 0);
    }

    // The second column is only a fragment of the message, enough to tell that the text was
    // refused for the right reason. Rewording a message in the parser may mean changing it here.
    void refused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("why");
        QTest::newRow("empty") << QByteArray("") << "it is empty";
        QTest::newRow("zero") << QByteArray("0") << "greater than 0";
        QTest::newRow("six zeros") << QByteArray("000000") << "greater than 0";
        QTest::newRow("zero M:SS") << QByteArray("0:00") << "greater than 0";
        QTest::newRow("zero H:MM:SS") << QByteArray("00:00:00") << "greater than 0";
        QTest::newRow("seven digits") << QByteArray("1234567") << "at most 6 digits";
        QTest::newRow("one-digit seconds after a colon")
            << QByteArray("1:5") << "two digits, as in 1:05";
        QTest::newRow("one-digit minutes after a colon")
            << QByteArray("1:5:00") << "two digits, as in 1:05";
        QTest::newRow("three-digit seconds") << QByteArray("1:300") << "two digits";
        // Only the colon form has this limit: 100h is accepted, because a time with units is
        // converted to seconds first.
        QTest::newRow("three-digit hours") << QByteArray("100:00:00") << "at most 99";
        QTest::newRow("three-digit minutes first") << QByteArray("100:00") << "at most 99";
        QTest::newRow("empty middle field") << QByteArray("1::30") << "is empty";
        QTest::newRow("empty first field") << QByteArray(":30") << "is empty";
        QTest::newRow("empty last field") << QByteArray("1:30:") << "is empty";
        QTest::newRow("a colon alone") << QByteArray(":") << "is empty";
        QTest::newRow("four fields") << QByteArray("1:00:00:00") << "at most three fields";
        QTest::newRow("leading space") << QByteArray(" 1:30") << "durations are 130 or 1:30";
        QTest::newRow("trailing newline") << QByteArray("1:30\n") << "durations are 130 or 1:30";
        QTest::newRow("an unknown unit") << QByteArray("5d") << "the units are s, m and h";
        QTest::newRow("a unit with a space") << QByteArray("5 m") << "durations are";
        // Within one argument the units must run from large to small. Separate arguments may come
        // in any order, as the positional rows show.
        QTest::newRow("units from small to large")
            << QByteArray("30m1h") << "from hours to seconds";
        QTest::newRow("a unit twice") << QByteArray("1m1m") << "each once";
        QTest::newRow("a number after seconds") << QByteArray("1s5") << "after h or m";
        QTest::newRow("three digits after hours") << QByteArray("1h230") << "one or two digits";
        QTest::newRow("a decimal after hours") << QByteArray("1h2.5") << "after h or m";
        QTest::newRow("a unit alone") << QByteArray("minutes") << "needs a number before it";
        QTest::newRow("a point alone") << QByteArray(".m") << "at most one point";
        QTest::newRow("two points") << QByteArray("1.2.3m") << "at most one point";
        QTest::newRow("19 decimals")
            << QByteArray("1.0000000000000000001s") << "at most 18 digits after it";
        QTest::newRow("zero with a unit") << QByteArray("0m") << "greater than 0";
        QTest::newRow("zero with a point") << QByteArray("0.0h") << "greater than 0";
        // This is 360000 + 2400 + 40 = 362440 seconds, one more than the cells can hold.
        QTest::newRow("a second past the longest") << QByteArray("100h40m40s") << "longer than";
        // Rounded up this would be 362440, so the fraction alone puts it over the limit.
        QTest::newRow("a hair past the longest") << QByteArray("362439.000001s") << "longer than";
        // No 64-bit integer can hold this number. It must be refused as too long and not wrap
        // round to a small time.
        QTest::newRow("a huge number") << QByteArray("99999999999999999999999h") << "longer than";
        QTest::newRow("a sign") << QByteArray("+5") << "durations are";
        QTest::newRow("a decimal without a unit") << QByteArray("1.5") << "needs a unit";
        QTest::newRow("a decimal comma") << QByteArray("1,5m") << "durations are";
        QTest::newRow("digits of another script") << QByteArray("\xd9\xa1:30") << "durations are";
        // The length is given because QByteArray would otherwise end at the null. The literal is
        // in two pieces, or the 30 after the backslash and zero would be read as part of an octal
        // escape.
        QTest::newRow("a null byte") << QByteArray(
                                            "1\0"
                                            "30",
                                            4)
                                     << "durations are";
    }
    void refused() {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        const DurationArgument d = parseDuration(text.toStdString());
        QVERIFY2(!d.accepted(), qPrintable(u"taken as "_s + cells(d.Digits)));
        QVERIFY2(qs(d.Error).contains(why), d.Error.c_str());
        // The message must stay on one line, even for the row whose argument ends in a newline.
        QVERIFY2(d.Error.find('\n') == std::string::npos, d.Error.c_str());
    }

    // What the message quotes reaches a terminal: no control byte or broken
    // UTF-8 goes there as it is, and a long argument is cut.
    // Where the reader takes UTF-8, a printable character is shown as it is;
    // what would not show, or would turn the text around, still is not.
    void messageQuotesPrintableText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QByteArray>("quoted");
        QTest::newRow("plain") << QByteArray("5x") << false << QByteArray("'5x'");
        QTest::newRow("escape sequence")
            << QByteArray("\x1b[2J") << false << QByteArray("'\\x1b[2J'");
        QTest::newRow("UTF-8 bytes")
            << QByteArray("\xd9\xa1") << false << QByteArray("'\\xd9\\xa1'");
        // The backslash is escaped too, so that an argument with a typed \x1b in it cannot look
        // the same as one with the real byte.
        QTest::newRow("backslash") << QByteArray("a\\b") << false << QByteArray("'a\\x5cb'");
        QTest::newRow("long") << QByteArray(50, 'x') << false << "'" + QByteArray(40, 'x') + "...'";
        QTest::newRow("UTF-8 shown")
            << QByteArray("\xd9\xa1\xc3\xa9") << true << QByteArray("'\xd9\xa1\xc3\xa9'");
        QTest::newRow("UTF-8: escape sequence")
            << QByteArray("\x1b[2J") << true << QByteArray("'\\x1b[2J'");
        // These two bytes are valid UTF-8, but for a control character, so being well formed is
        // not enough to be shown. The literal is split because the 2 would otherwise be read as
        // another hex digit of the escape.
        QTest::newRow("UTF-8: a C1 control") << QByteArray(
                                                    "\xc2\x9b"
                                                    "2J")
                                             << true << QByteArray("'\\xc2\\x9b2J'");
        QTest::newRow("UTF-8: right-to-left override") << QByteArray(
                                                              "\xe2\x80\xae"
                                                              "5m")
                                                       << true << QByteArray("'\\xe2\\x80\\xae5m'");
        QTest::newRow("UTF-8: a zero-width space")
            << QByteArray("5\xe2\x80\x8bm") << true << QByteArray("'5\\xe2\\x80\\x8bm'");
        QTest::newRow("UTF-8: a no-break space")
            << QByteArray("5\xc2\xa0m") << true << QByteArray("'5\\xc2\\xa0m'");
        // Only the broken byte is escaped. The x after it is read afresh and shown.
        QTest::newRow("UTF-8: a lone lead byte")
            << QByteArray("\xc3x") << true << QByteArray("'\\xc3x'");
        QTest::newRow("UTF-8: an overlong slash")
            << QByteArray("\xc0\xaf") << true << QByteArray("'\\xc0\\xaf'");
        QTest::newRow("UTF-8: a surrogate")
            << QByteArray("\xed\xa0\x80") << true << QByteArray("'\\xed\\xa0\\x80'");
        // The 39 x and the first é make 40 characters in 41 bytes. The é is shown whole and the
        // second one gives way to the dots.
        QTest::newRow("UTF-8: cut before a character, not in it")
            << QByteArray(39, 'x') + "\xc3\xa9\xc3\xa9" << true
            << "'" + QByteArray(39, 'x') + "\xc3\xa9...'";
    }
    void messageQuotesPrintableText() {
        QFETCH(QByteArray, text);
        QFETCH(bool, utf8);
        QFETCH(QByteArray, quoted);
        const DurationArgument d =
            parseDuration(text.toStdString(), utf8 ? Charset::Utf8 : Charset::Ascii);
        // The closing quote and the colon are part of the comparison, so a quotation that runs on
        // too long fails as well.
        QVERIFY2(QByteArray::fromStdString(d.Error).startsWith("invalid duration " + quoted + ": "),
                 d.Error.c_str());
    }

    void positionalArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("why");
        // No arguments at all is accepted, with every cell zero. As a time of zero is refused, a
        // caller can take zero cells without an error to mean that no duration was given.
        QTest::newRow("none") << QStringList{} << "000000"
                              << "";
        QTest::newRow("one") << QStringList{u"1:30"_s} << "000130"
                             << "";
        QTest::newRow("one wrong") << QStringList{u"x"_s} << "000000"
                                   << "invalid duration 'x'";
        QTest::newRow("a number and its unit") << QStringList{u"10"_s, u"minutes"_s} << "001000"
                                               << "";
        QTest::newRow("a decimal and its unit") << QStringList{u"1.5"_s, u"Hours"_s} << "013000"
                                                << "";
        QTest::newRow("added up") << QStringList{u"1h"_s, u"30m"_s} << "013000"
                                  << "";
        // Unlike the parts of a single argument, these are summed: 30 + 60 + 30 seconds make 2:00.
        QTest::newRow("added up, any order, twice a unit")
            << QStringList{u"30s"_s, u"1m"_s, u"30s"_s} << "000200"
            << "";
        QTest::newRow("pairs and units")
            << QStringList{u"1"_s, u"h"_s, u"5"_s, u"min"_s, u"5s"_s} << "010505"
            << "";
        // A zero part is allowed as long as the sum is above zero; only the total is checked.
        QTest::newRow("a zero among others") << QStringList{u"0m"_s, u"5s"_s} << "000005"
                                             << "";
        // The message quotes the one argument at fault, not the whole line. On its own 30 would be
        // taken, but next to others it could be any unit.
        QTest::newRow("a number without a unit among others")
            << QStringList{u"1h"_s, u"30"_s} << "000000"
            << "invalid duration '30': a number without a unit";
        QTest::newRow("two numbers") << QStringList{u"1:30"_s, u"5"_s} << "000000"
                                     << "invalid duration '1:30': a time with colons";
        QTest::newRow("a clock time among units") << QStringList{u"5m"_s, u"1:30"_s} << "000000"
                                                  << "invalid duration '1:30': a time with colons";
        QTest::newRow("a unit first") << QStringList{u"minutes"_s, u"10"_s} << "000000"
                                      << "invalid duration 'minutes': a unit needs a number";
        // The first min uses up the 10, so the second has no number left before it.
        QTest::newRow("a unit twice") << QStringList{u"10"_s, u"min"_s, u"min"_s} << "000000"
                                      << "invalid duration 'min': a unit needs a number";
        QTest::newRow("a wrong one among others") << QStringList{u"1h"_s, u"5d"_s} << "000000"
                                                  << "invalid duration '5d': the units are";
        // Here no single argument is at fault, so the message quotes them all, joined by spaces.
        QTest::newRow("all zero") << QStringList{u"0m"_s, u"0"_s, u"s"_s} << "000000"
                                  << "invalid duration '0m 0 s': the time value should be";
        // Each part fits by itself, but 360000 + 2460 = 362460 seconds is 21 over the limit.
        QTest::newRow("the sum past the longest") << QStringList{u"100h"_s, u"41m"_s} << "000000"
                                                  << "invalid duration '100h 41m': longer than";
    }
    void positionalArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, digits);
        QFETCH(QString, why);
        std::vector<std::string> args;
        for (const QString &a : arguments) args.push_back(a.toStdString());
        const DurationArgument d = parseDurationArguments(args);
        // Checked for refused arguments too: their cells must all be zero, with nothing left from
        // the parts read before the error.
        QCOMPARE(cells(d.Digits), digits);
        if (why.isEmpty())
            QVERIFY2(d.accepted(), d.Error.c_str());
        else
            QVERIFY2(qs(d.Error).startsWith(why), d.Error.c_str());
    }
};

QTEST_GUILESS_MAIN(TestDurationArgument)
#include "tst_durationargument.moc"
