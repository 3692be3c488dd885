// SPDX-License-Identifier: MIT
// How a time field grows to fit its text inside the window, the same in
// both front ends. The homes are the form's: hours 11 px from the window's
// left edge, 30 px wide.
#include <QtTest>

#include "fieldfit.h"

using namespace corvana;

Q_DECLARE_METATYPE(corvana::FieldSpan)
Q_DECLARE_METATYPE(corvana::FieldFit)

namespace corvana {

// What QCOMPARE prints for a fit that differs (found by argument lookup).
inline char *toString(const FieldFit &f) {
    return qstrdup(qPrintable(QStringLiteral("left %1, %2 px wide, stretch %3")
                                  .arg(f.span.left)
                                  .arg(f.span.width)
                                  .arg(f.stretch)));
}

}  // namespace corvana

namespace {

// A text `natural` pixels wide at the font's own width, as a font engine
// measures it condensed: rounded up to whole pixels.
std::function<int(int)> linear(int natural) {
    return [natural](int stretch) { return (natural * stretch + 99) / 100; };
}

}  // namespace

class TestFieldFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fieldFitsItsText_data() {
        QTest::addColumn<FieldSpan>("home");
        QTest::addColumn<int>("textWidth");
        QTest::addColumn<bool>("rightAligned");
        QTest::addColumn<FieldFit>("fitted");
        const FieldSpan hours{11, 30}, minutes{63, 30};
        QTest::newRow("two digits stay where the form put them")
            << hours << 24 << true << FieldFit{hours};
        QTest::newRow("a text exactly as wide as the field moves nothing")
            << hours << 30 << true << FieldFit{hours};
        QTest::newRow("no text keeps the form's width")
            << minutes << 0 << false << FieldFit{minutes};
        QTest::newRow("right-aligned hours grow left, keeping their right edge")
            << hours << 38 << true << FieldFit{{3, 38}};
        QTest::newRow("to the window's left edge exactly")
            << hours << 41 << true << FieldFit{{0, 41}};
        // The right edge stays, or the third digit would run into the colon.
        QTest::newRow("wider than the room up to the edge: condensed to fit it")
            << hours << 45 << true << FieldFit{{0, 41}, 91};
        QTest::newRow("a field at the edge already is condensed in its own width")
            << FieldSpan{0, 30} << 40 << true << FieldFit{{0, 30}, 75};
        QTest::newRow("never condensed past reading")
            << hours << 200 << true << FieldFit{{0, 41}, NarrowestStretch};
        QTest::newRow("left-aligned keeps its left edge")
            << minutes << 45 << false << FieldFit{{63, 45}};
    }
    void fieldFitsItsText() {
        QFETCH(FieldSpan, home);
        QFETCH(int, textWidth);
        QFETCH(bool, rightAligned);
        QFETCH(FieldFit, fitted);
        QCOMPARE(fitField(home, rightAligned, linear(textWidth)), fitted);
    }

    // A font engine's widths step unevenly with the stretch; the one chosen
    // is one that was measured to fit, the widest such.
    void condensedTextIsMeasuredToFit() {
        // 45 px wide; hinting keeps it at 42 px from 85 % to 93 %, 41 px below.
        const auto hinted = [](int stretch) {
            return stretch == 100 ? 45 : stretch > 93 ? 43 : stretch >= 85 ? 42 : 41;
        };
        QCOMPARE(fitField({11, 30}, true, hinted), (FieldFit{{0, 41}, 84}));
    }
};

QTEST_GUILESS_MAIN(TestFieldFit)
#include "tst_fieldfit.moc"
