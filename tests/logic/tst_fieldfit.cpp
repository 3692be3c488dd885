// SPDX-License-Identifier: MIT
// How a time field grows to fit its text inside the window, the same in
// both front ends. The homes are the form's: hours 11 px from the window's
// left edge, 30 px wide.
#include <QtTest>

#include "fieldfit.h"

using namespace corvana;

Q_DECLARE_METATYPE(corvana::FieldSpan)

namespace corvana {

// What QCOMPARE prints for a span that differs (found by argument lookup).
inline char *toString(const FieldSpan &s) {
    return qstrdup(qPrintable(QStringLiteral("left %1, %2 px wide").arg(s.left).arg(s.width)));
}

}  // namespace corvana

class TestFieldFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fieldFitsItsText_data() {
        QTest::addColumn<FieldSpan>("home");
        QTest::addColumn<int>("textWidth");
        QTest::addColumn<bool>("rightAligned");
        QTest::addColumn<FieldSpan>("fitted");
        const FieldSpan hours{11, 30}, minutes{63, 30};
        QTest::newRow("two digits stay where the form put them") << hours << 24 << true << hours;
        QTest::newRow("a text exactly as wide as the field moves nothing")
            << hours << 30 << true << hours;
        QTest::newRow("no text keeps the form's width") << minutes << 0 << false << minutes;
        QTest::newRow("right-aligned hours grow left, keeping their right edge")
            << hours << 38 << true << FieldSpan{3, 38};
        QTest::newRow("to the window's left edge exactly")
            << hours << 41 << true << FieldSpan{0, 41};
        QTest::newRow("past the window's edge they grow right instead")
            << hours << 50 << true << FieldSpan{0, 50};
        QTest::newRow("a field at the edge already grows right")
            << FieldSpan{0, 30} << 40 << true << FieldSpan{0, 40};
        QTest::newRow("left-aligned keeps its left edge")
            << minutes << 45 << false << FieldSpan{63, 45};
    }
    void fieldFitsItsText() {
        QFETCH(FieldSpan, home);
        QFETCH(int, textWidth);
        QFETCH(bool, rightAligned);
        QFETCH(FieldSpan, fitted);
        QCOMPARE(fitField(home, textWidth, rightAligned), fitted);
    }
};

QTEST_GUILESS_MAIN(TestFieldFit)
#include "tst_fieldfit.moc"
