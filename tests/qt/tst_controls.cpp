// SPDX-License-Identifier: MIT
// How the flat buttons and the check boxes are drawn and laid out, on the
// real form, under the styles a desktop may choose.
#include <QAccessible>
#include <QCheckBox>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>

#include "formfixture.h"

using namespace corvana;
using namespace corvana::testing;

namespace {

enum class Mouse { Away, Over, Down };

void toAlarmRed(TMainForm &form) {
    form.CBTopKeyUp('1');
    form.CBTopKeyUp(13);
    form.TimerSecTimer();
    form.TimerBeepTimer();
    form.TimerBeepTimer();
}

QString colourAt(const QImage &image, QPoint p) {
    return image.pixelColor(p * image.devicePixelRatio()).name();
}

}  // namespace

class TestControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    void flatButtonDrawsBorderOnly_data() {
        QTest::addColumn<int>("mouse");
        QTest::addColumn<bool>("red");
        QTest::newRow("away, plain") << int(Mouse::Away) << false;
        QTest::newRow("over, plain") << int(Mouse::Over) << false;
        QTest::newRow("down, plain") << int(Mouse::Down) << false;
        QTest::newRow("away, red") << int(Mouse::Away) << true;
        QTest::newRow("over, red") << int(Mouse::Over) << true;
        QTest::newRow("down, red") << int(Mouse::Down) << true;
    }
    void flatButtonDrawsBorderOnly() {
        QFETCH(int, mouse);
        QFETCH(bool, red);
        ShownForm f;
        QTest::mouseMove(f.form.get(), QPoint(5, 5));
        if (red) toAlarmRed(*f.form);
        QCOMPARE(f.form->colour(), red ? WindowColour::Red : WindowColour::BtnFace);
        auto *button = const_cast<QToolButton *>(f.ui().BtnClear);
        const QPoint centre = button->rect().center();
        if (mouse != int(Mouse::Away)) QTest::mouseMove(button, centre);
        if (mouse == int(Mouse::Down)) QTest::mousePress(button, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(button->underMouse(), mouse != int(Mouse::Away));
        QCOMPARE(button->isDown(), mouse == int(Mouse::Down));

        const QImage shot = f.form->grab(button->geometry()).toImage();
        const QPalette &palette = button->palette();
        const QString window = palette.color(QPalette::Window).name();
        QCOMPARE(window,
                 red ? QString("#ff0000") : QApplication::palette().color(QPalette::Window).name());
        const QRect r = button->rect();
        // Inside the edge, away from the caption: the window's colour, never a fill.
        for (QPoint p :
             {QPoint(2, 2), QPoint(r.right() - 2, r.bottom() - 2), QPoint(2, r.bottom() - 2)})
            QCOMPARE(colourAt(shot, p), window);
        // The edge: raised is light above and left, dark below and right; sunken the reverse.
        const QString light = palette.color(QPalette::Light).name();
        const QString dark = palette.color(QPalette::Dark).name();
        QString topLeft = window, bottomRight = window;
        if (mouse == int(Mouse::Over)) topLeft = light, bottomRight = dark;
        if (mouse == int(Mouse::Down)) topLeft = dark, bottomRight = light;
        QCOMPARE(colourAt(shot, QPoint(r.center().x(), 0)), topLeft);
        QCOMPARE(colourAt(shot, QPoint(0, r.center().y())), topLeft);
        QCOMPARE(colourAt(shot, QPoint(r.center().x(), r.bottom())), bottomRight);
        QCOMPARE(colourAt(shot, QPoint(r.right(), r.center().y())), bottomRight);
        // The caption is still drawn.
        int caption = 0;
        for (int y = 2; y < r.bottom() - 1; ++y)
            for (int x = 2; x < r.right() - 1; ++x)
                if (colourAt(shot, QPoint(x, y)) != window) ++caption;
        QVERIFY2(caption > 40, qPrintable(QString("%1 caption pixels").arg(caption)));

        // CLR clears, which harms nothing here. A window made later under the
        // pointer would start with the button beneath it hovered.
        if (mouse == int(Mouse::Down)) QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
        QTest::mouseMove(f.form.get(), QPoint(5, 5));
    }

    void checkBoxesStayInside_data() {
        QTest::addColumn<QString>("style");
        for (const char *style : {"Fusion", "Windows", "Adwaita", "Adwaita-Dark"})
            QTest::newRow(style) << QString(style);
    }
    void checkBoxesStayInside() {
        QFETCH(QString, style);
        QStyle *s = QStyleFactory::create(style);
        if (!s) QSKIP(qPrintable(style + " is not installed (scripts/deps.sh styles)"));
        QApplication::setStyle(s);
        ShownForm f;
        // The places a screen reader and a click see: the style's layout of each box.
        QAccessible::setActive(true);
        const QRect window(f.form->mapToGlobal(QPoint(0, 0)), f.form->size());
        QList<QRect> seen;
        for (const QCheckBox *box : {f.ui().CBTop, f.ui().CBMute}) {
            const QRect own(box->mapToGlobal(QPoint(0, 0)), box->size());
            const QRect laidOut =
                QAccessible::queryAccessibleInterface(const_cast<QCheckBox *>(box))->rect();
            const QString what = QString("%1 under %2 at %3,%4 %5x%6, its rectangle %7,%8 %9x%10")
                                     .arg(box->text(), style)
                                     .arg(laidOut.x() - window.x())
                                     .arg(laidOut.y() - window.y())
                                     .arg(laidOut.width())
                                     .arg(laidOut.height())
                                     .arg(own.x() - window.x())
                                     .arg(own.y() - window.y())
                                     .arg(own.width())
                                     .arg(own.height());
            QVERIFY2(own.contains(laidOut), qPrintable(what));
            QVERIFY2(window.contains(laidOut), qPrintable(what));
            // The caption's whole width, margins included, ends inside the window.
            QVERIFY2(box->x() + box->sizeHint().width() <= f.form->width(),
                     qPrintable(QString("%1: wants %2 px from x %3")
                                    .arg(what)
                                    .arg(box->sizeHint().width())
                                    .arg(box->x())));
            QVERIFY2(box->font().pixelSize() >= 8, qPrintable(what));
            seen << laidOut;
        }
        QVERIFY2(!seen[0].intersects(seen[1]), "TOP and Mute overlap");
        QCOMPARE(f.ui().CBTop->font(), f.ui().CBMute->font());
        QAccessible::setActive(false);
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
