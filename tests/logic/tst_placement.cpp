// SPDX-License-Identifier: MIT
// Where a timer opens beside the others that run: the first keeps the
// centre, the next goes to the nearest free place beside or below it, never
// across the work area's edge.
#include <vector>

#include "logicfixture.h"
#include "placement.h"

using namespace corvana;

Q_DECLARE_METATYPE(ScreenRect)
Q_DECLARE_METATYPE(std::vector<ScreenRect>)

namespace {

constexpr int W = 300, H = 70, Gap = 10;
// The work area of a primary monitor right of another one.
constexpr ScreenRect Area{1920, 0, 1280, 994};
const ScreenRect Centre = centred(Area, W, H);

ScreenRect at(int columns, int rows) {
    return {Centre.x + columns * (W + Gap), Centre.y + rows * (H + Gap), W, H};
}

}  // namespace

class TestPlacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void placeTimer_data() {
        QTest::addColumn<ScreenRect>("area");
        QTest::addColumn<std::vector<ScreenRect>>("others");
        QTest::addColumn<ScreenRect>("expected");
        QTest::newRow("alone: the centre of the work area")
            << Area << std::vector<ScreenRect>{} << ScreenRect{2410, 462, W, H};
        QTest::newRow("one at the centre: beside it, right")
            << Area << std::vector{Centre} << at(1, 0);
        QTest::newRow("right taken too: left")
            << Area << std::vector{Centre, at(1, 0)} << at(-1, 0);
        QTest::newRow("both sides taken: below")
            << Area << std::vector{Centre, at(1, 0), at(-1, 0)} << at(0, 1);
        QTest::newRow("the first gone, the second stays: the centre is free again")
            << Area << std::vector{at(1, 0)} << Centre;
        QTest::newRow("a timer moved by hand half over the place beside")
            << Area << std::vector{Centre, ScreenRect{at(1, 0).x + 100, at(1, 0).y + 30, W, H}}
            << at(-1, 0);
        QTest::newRow("other windows elsewhere leave the centre")
            << Area << std::vector{ScreenRect{0, 0, W, H}, ScreenRect{1920, 0, W, H}} << Centre;
        // Room for one column only: beside would cross the area's edge.
        const ScreenRect narrow{0, 0, 2 * W, 400};
        const ScreenRect narrowCentre = centred(narrow, W, H);
        QTest::newRow("no room beside: below")
            << narrow << std::vector{narrowCentre}
            << ScreenRect{narrowCentre.x, narrowCentre.y + H + Gap, W, H};
        QTest::newRow("below taken: above")
            << narrow
            << std::vector{narrowCentre, ScreenRect{narrowCentre.x, narrowCentre.y + H + Gap, W, H}}
            << ScreenRect{narrowCentre.x, narrowCentre.y - H - Gap, W, H};
        const ScreenRect tiny{0, 0, W + 20, H + 20};
        QTest::newRow("no free place: the centre again")
            << tiny << std::vector{centred(tiny, W, H)} << centred(tiny, W, H);
    }
    void placeTimer() {
        QFETCH(ScreenRect, area);
        QFETCH(std::vector<ScreenRect>, others);
        QFETCH(ScreenRect, expected);
        const ScreenRect place = corvana::placeTimer(area, W, H, others, Gap);
        QCOMPARE(place, expected);
    }

    // Timer after timer, each placed beside those before: none covers
    // another and every one is wholly on the work area, until it is full.
    void timersInARowNeverOverlap() {
        std::vector<ScreenRect> open;
        for (int n = 0; n < 33; ++n) {
            const ScreenRect place = corvana::placeTimer(Area, W, H, open, Gap);
            QVERIFY2(place.inside(Area), qPrintable(QString::number(n)));
            for (const ScreenRect &o : open)
                QVERIFY2(!o.overlaps(place), qPrintable(QStringLiteral("timer %1").arg(n)));
            open.push_back(place);
        }
        // 3 columns of 310 px and 11 rows of 80 px fit around the centre of
        // 1280 x 994; then there is no free place left.
        QCOMPARE(corvana::placeTimer(Area, W, H, open, Gap), Centre);
    }
};

QTEST_GUILESS_MAIN(TestPlacement)
#include "tst_placement.moc"
