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

QString cells(const std::array<std::uint16_t, 6> &digits) {
    QString out;
    for (std::uint16_t d : digits) out += QString::number(d);
    return out;
}

}  // namespace

class TestDurationArgument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { FormCreate(); }

    void accepted_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<quint32>("secs");
        QTest::newRow("M:SS") << QByteArray("1:30") << "000130" << 90u;
        QTest::newRow("digits as typed") << QByteArray("130") << "000130" << 90u;
        QTest::newRow("MM:SS") << QByteArray("25:00") << "002500" << 1500u;
        QTest::newRow("H:MM:SS") << QByteArray("1:00:00") << "010000" << 3600u;
        QTest::newRow("HH:MM:SS") << QByteArray("12:34:56") << "123456" << 45296u;
        QTest::newRow("fields at face value") << QByteArray("0:99") << "000099" << 99u;
        QTest::newRow("the longest") << QByteArray("99:99:99") << "999999" << 362439u;
        QTest::newRow("six digits") << QByteArray("999999") << "999999" << 362439u;
        QTest::newRow("one digit is seconds") << QByteArray("5") << "000005" << 5u;
        QTest::newRow("leading zeros") << QByteArray("000001") << "000001" << 1u;
        QTest::newRow("zero hours, a second") << QByteArray("0:00:01") << "000001" << 1u;
        QTest::newRow("two-digit minutes with a zero") << QByteArray("05:00") << "000500" << 300u;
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
        typeDigits(typed, (digits.toStdString() + "\r").c_str());
        const TTimerState afterTyping = TimerState;
        FormCreate();
        FakeWindow given;
        for (std::uint16_t key : durationKeys(d.Digits)) ProcessKey(given, key);
        QCOMPARE(TimerState, afterTyping);
        QCOMPARE(TimerState.SecsSet, secs);
        QCOMPARE(TimerState.Running, std::uint16_t(1));
        QCOMPARE(qs(given.display()), qs(typed.display()));
        QCOMPARE(qs(given.caption), u"STP"_s);
        QVERIFY(given.secEnabled);
        QCOMPARE(given.warnings, 0);
    }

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
        QTest::newRow("three-digit hours") << QByteArray("100:00:00") << "at most 99";
        QTest::newRow("three-digit minutes first") << QByteArray("100:00") << "at most 99";
        QTest::newRow("empty middle field") << QByteArray("1::30") << "is empty";
        QTest::newRow("empty first field") << QByteArray(":30") << "is empty";
        QTest::newRow("empty last field") << QByteArray("1:30:") << "is empty";
        QTest::newRow("a colon alone") << QByteArray(":") << "is empty";
        QTest::newRow("four fields") << QByteArray("1:00:00:00") << "at most three fields";
        QTest::newRow("leading space") << QByteArray(" 1:30") << "only digits and ':'";
        QTest::newRow("trailing newline") << QByteArray("1:30\n") << "only digits and ':'";
        QTest::newRow("a unit") << QByteArray("5m") << "only digits and ':'";
        QTest::newRow("a sign") << QByteArray("+5") << "only digits and ':'";
        QTest::newRow("a decimal point") << QByteArray("1.5") << "only digits and ':'";
        QTest::newRow("digits of another script")
            << QByteArray("\xd9\xa1:30") << "only digits and ':'";
        QTest::newRow("a null byte") << QByteArray(
                                            "1\0"
                                            "30",
                                            4)
                                     << "only digits and ':'";
    }
    void refused() {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        const DurationArgument d = parseDuration(text.toStdString());
        QVERIFY2(!d.accepted(), qPrintable(u"taken as "_s + cells(d.Digits)));
        QVERIFY2(qs(d.Error).contains(why), d.Error.c_str());
        QVERIFY2(d.Error.find('\n') == std::string::npos, d.Error.c_str());
    }

    // What the message quotes reaches a terminal: no control byte or broken
    // UTF-8 goes there as it is, and a long argument is cut.
    void messageQuotesPrintableText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << QByteArray("5m") << "'5m'";
        QTest::newRow("escape sequence") << QByteArray("\x1b[2J") << "'\\x1b[2J'";
        QTest::newRow("UTF-8 bytes") << QByteArray("\xd9\xa1") << "'\\xd9\\xa1'";
        QTest::newRow("backslash") << QByteArray("a\\b") << "'a\\x5cb'";
        QTest::newRow("long") << QByteArray(50, 'x') << u"'"_s + QString(40, u'x') + u"...'"_s;
    }
    void messageQuotesPrintableText() {
        QFETCH(QByteArray, text);
        QFETCH(QString, quoted);
        const DurationArgument d = parseDuration(text.toStdString());
        QVERIFY2(qs(d.Error).startsWith(u"invalid duration "_s + quoted + u": "_s),
                 d.Error.c_str());
    }

    void positionalArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("why");
        QTest::newRow("none") << QStringList{} << "000000"
                              << "";
        QTest::newRow("one") << QStringList{u"1:30"_s} << "000130"
                             << "";
        QTest::newRow("two") << QStringList{u"1:30"_s, u"5"_s} << "000000"
                             << "one duration at most, saw 2";
        QTest::newRow("one wrong") << QStringList{u"x"_s} << "000000"
                                   << "invalid duration 'x'";
    }
    void positionalArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, digits);
        QFETCH(QString, why);
        std::vector<std::string> args;
        for (const QString &a : arguments) args.push_back(a.toStdString());
        const DurationArgument d = parseDurationArguments(args);
        QCOMPARE(cells(d.Digits), digits);
        if (why.isEmpty())
            QVERIFY2(d.accepted(), d.Error.c_str());
        else
            QVERIFY2(qs(d.Error).startsWith(why), d.Error.c_str());
    }
};

QTEST_GUILESS_MAIN(TestDurationArgument)
#include "tst_durationargument.moc"
