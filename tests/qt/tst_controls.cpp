// SPDX-License-Identifier: MIT
// How the flat buttons and the check boxes are drawn and laid out, on the
// real form, under the styles a desktop may choose.
#include <QAccessible>
#include <QCheckBox>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QToolButton>
#include <cmath>
#include <tuple>

#include "formfixture.h"

using namespace corvana;
using namespace corvana::qt;
using namespace corvana::testing;
using namespace Qt::StringLiterals;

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

struct Rgb {
    double r, g, b;
    explicit Rgb(const QColor &c) : r(c.red()), g(c.green()), b(c.blue()) {}
    Rgb(double r, double g, double b) : r(r), g(g), b(b) {}
    Rgb operator-(const Rgb &o) const { return {r - o.r, g - o.g, b - o.b}; }
    double dot(const Rgb &o) const { return r * o.r + g * o.g + b * o.b; }
    double length() const { return std::sqrt(dot(*this)); }
};

// The pixel of `area` that lies farthest from `background`, among colours
// seen more than once. Small captions may have no pixel wholly covered by a
// glyph: this one is then the caption's colour blended with the background.
QColor strongestIn(TMainForm &form, const QRect &area, const QColor &background) {
    const QImage shot = form.grab(area).toImage();
    QHash<QRgb, int> seen;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) ++seen[shot.pixel(x, y) | 0xff000000u];
    QColor strongest = background;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > 1 && (Rgb(QColor(it.key())) - Rgb(background)).length() >
                                  (Rgb(strongest) - Rgb(background)).length())
            strongest = QColor(it.key());
    return strongest;
}

// Whether `seen`, blended from `background`, is a blend of `ink` and the
// background: it lies on the way from the one to the other, at least half-way.
bool blendOf(const QColor &seen, const QColor &ink, const QColor &background) {
    const Rgb toSeen = Rgb(seen) - Rgb(background), toInk = Rgb(ink) - Rgb(background);
    if (toInk.length() < 1) return toSeen.length() < 8;
    const double along = toSeen.dot(toInk) / toInk.length();
    const double aside = std::sqrt(std::max(0.0, toSeen.dot(toSeen) - along * along));
    return along >= toInk.length() / 2 && along <= toInk.length() + 8 && aside <= 12;
}

// Where a box's style writes its caption, in the form's coordinates.
QRect captionArea(const QCheckBox &box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    option.text = box.text();
    const QRect contents = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
    return contents.translated(box.pos()) & box.geometry();
}

}  // namespace

class TestControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QApplication::setLayoutDirection(Qt::LeftToRight);
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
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
        QCOMPARE(f.shownColour(), red ? AlarmRed : plainColour());
        auto *button = f.child<QToolButton>("BtnClear");
        const QPoint centre = button->rect().center();
        if (mouse != int(Mouse::Away)) QTest::mouseMove(button, centre);
        if (mouse == int(Mouse::Down)) QTest::mousePress(button, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(button->underMouse(), mouse != int(Mouse::Away));
        QCOMPARE(button->isDown(), mouse == int(Mouse::Down));

        const QImage shot = f.form->grab(button->geometry()).toImage();
        const QPalette &palette = button->palette();
        const QString window = palette.color(QPalette::Window).name();
        QCOMPARE(window,
                 red ? u"#ff0000"_s : QApplication::palette().color(QPalette::Window).name());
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
        QVERIFY2(caption > 40, qPrintable(u"%1 caption pixels"_s.arg(caption)));

        // CLR clears, which harms nothing here. A window made later under the
        // pointer would start with the button beneath it hovered.
        if (mouse == int(Mouse::Down)) QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
        QTest::mouseMove(f.form.get(), QPoint(5, 5));
    }

    void checkBoxesStayInside_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("rightToLeft");
        for (const char *style : {"Fusion", "Windows", "Adwaita", "Adwaita-Dark"})
            QTest::newRow(style) << QString::fromLatin1(style) << false;
        // What Qt's -reverse, which the command line lets through, asks for:
        // the boxes' fixed places with their captions flowing from the right
        // would put them beyond the window's edge.
        QTest::newRow("Fusion, right to left") << u"Fusion"_s << true;
        QTest::newRow("Adwaita, right to left") << u"Adwaita"_s << true;
    }
    void checkBoxesStayInside() {
        QFETCH(QString, style);
        QFETCH(bool, rightToLeft);
        QStyle *s = QStyleFactory::create(style);
        if (!s) QSKIP(qPrintable(style + u" is not installed (scripts/deps.sh styles)"_s));
        QApplication::setStyle(s);
        if (rightToLeft) QApplication::setLayoutDirection(Qt::RightToLeft);
        ShownForm f;
        // The places a screen reader and a click see: the style's layout of each box.
        QAccessible::setActive(true);
        const QRect window(f.form->mapToGlobal(QPoint(0, 0)), f.form->size());
        QList<QRect> seen;
        for (const QCheckBox *box : {f.child<QCheckBox>("CBTop"), f.child<QCheckBox>("CBMute")}) {
            const QRect own(box->mapToGlobal(QPoint(0, 0)), box->size());
            const QRect laidOut =
                QAccessible::queryAccessibleInterface(const_cast<QCheckBox *>(box))->rect();
            const QString what =
                u"%1 under %2 at %3,%4 %5x%6, its rectangle %7,%8 %9x%10"_s.arg(box->text(), style)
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
                     qPrintable(u"%1: wants %2 px from x %3"_s.arg(what)
                                    .arg(box->sizeHint().width())
                                    .arg(box->x())));
            QVERIFY2(box->font().pixelSize() >= 8, qPrintable(what));
            seen << laidOut;
        }
        QVERIFY2(!seen[0].intersects(seen[1]), "TOP and Mute overlap");
        QCOMPARE(f.child<QCheckBox>("CBTop")->font(), f.child<QCheckBox>("CBMute")->font());
        QAccessible::setActive(false);
    }

    void boxCaptionsLikeButtons_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("red");
        for (const char *style : {"Fusion", "Windows", "Adwaita", "Adwaita-Dark"}) {
            const QString name = QString::fromLatin1(style);
            QTest::newRow(qPrintable(name + u", plain"_s)) << name << false;
            QTest::newRow(qPrintable(name + u", red"_s)) << name << true;
        }
    }
    void boxCaptionsLikeButtons() {
        QFETCH(QString, style);
        QFETCH(bool, red);
        QStyle *s = QStyleFactory::create(style);
        if (!s) QSKIP(qPrintable(style + u" is not installed (scripts/deps.sh styles)"_s));
        QApplication::setStyle(s);
        QApplication::setPalette(s->standardPalette());
        ShownForm f;
        if (red) toAlarmRed(*f.form);
        const QColor background = f.shownColour();
        QCOMPARE(background, red ? AlarmRed : plainColour());
        const auto *run = f.child<QToolButton>("BtnStart");
        const auto *clear = f.child<QToolButton>("BtnClear");
        // The buttons paint their caption in the colour their palette gives.
        const QColor ink = run->palette().color(QPalette::ButtonText);
        QCOMPARE(clear->palette().color(QPalette::ButtonText), ink);
        QVERIFY2(contrast(ink, background) >= 3.0,
                 qPrintable(u"RUN in %1 on %2"_s.arg(ink.name(), background.name())));
        const QColor runSeen =
            strongestIn(*f.form, run->geometry().adjusted(2, 2, -2, -2), background);
        QVERIFY2(blendOf(runSeen, ink, background),
                 qPrintable(u"RUN drawn in %1 for %2"_s.arg(runSeen.name(), ink.name())));
        // Each box read while the other one has the focus, so that no focus
        // mark lies over its caption.
        auto *top = f.child<QCheckBox>("CBTop");
        auto *mute = f.child<QCheckBox>("CBMute");
        for (auto [box, other] : {std::pair{top, mute}, std::pair{mute, top}}) {
            other->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(other->hasFocus());
            const QColor seen = strongestIn(*f.form, captionArea(*box), background);
            QVERIFY2(
                blendOf(seen, ink, background),
                qPrintable(u"%1 drawn in %2 (its strongest pixel), RUN and CLR in %3, on %4"_s.arg(
                    box->text(), seen.name(), ink.name(), background.name())));
        }
    }

    void focusMarkShowsOnRed_data() { checkBoxesStayInside_data(); }
    void focusMarkShowsOnRed() {
        QFETCH(QString, style);
        QStyle *s = QStyleFactory::create(style);
        if (!s) QSKIP(qPrintable(style + u" is not installed (scripts/deps.sh styles)"_s));
        QApplication::setStyle(s);
        QApplication::setPalette(s->standardPalette());
        ShownForm f;
        auto *top = f.child<QCheckBox>("CBTop");
        auto *mute = f.child<QCheckBox>("CBMute");
        // How far the mark on TOP stands out from the window: its strongest
        // pixel, not counting the caption's glyphs, which a mark may tint.
        // Styles draw the mark once the keyboard has moved the focus.
        const auto markContrast = [&] {
            const QColor background = f.shownColour();
            QTest::keyClick(top, Qt::Key_Tab);
            if (!QTest::qWaitFor([&] { return mute->hasFocus(); }, 1000)) return 0.0;
            const QImage without = f.form->grab(top->geometry()).toImage();
            QTest::keyClick(mute, Qt::Key_Backtab);
            if (!QTest::qWaitFor([&] { return top->hasFocus(); }, 1000)) return 0.0;
            const QImage with = f.form->grab(top->geometry()).toImage();
            const QRect caption = captionArea(*top).translated(-top->pos());
            double strongest = 1;
            for (int y = 0; y < with.height(); ++y)
                for (int x = 0; x < with.width(); ++x) {
                    const bool glyph =
                        caption.contains(x, y) && without.pixelColor(x, y) != background;
                    if (with.pixel(x, y) != without.pixel(x, y) && !glyph)
                        strongest =
                            std::max(strongest, contrast(with.pixelColor(x, y), background));
                }
            return strongest;
        };
        const double plain = markContrast();
        QVERIFY2(plain > 0, "Tab and Backtab move the focus between the boxes");
        toAlarmRed(*f.form);
        QCOMPARE(f.shownColour(), AlarmRed);
        // The alarm gave RUN/STP the focus; the user takes it back to TOP.
        top->setFocus();
        const double red = markContrast();
        QVERIFY2(red > 0, "Tab and Backtab move the focus between the boxes");
        // On red the mark must show as well as on the plain window, and need
        // not be stronger than what reads clearly.
        QVERIFY2(red >= std::min(3.0, plain) - 0.05,
                 qPrintable(u"the focus mark stands out %1:1 on red, %2:1 on the plain window"_s
                                .arg(red, 0, 'f', 2)
                                .arg(plain, 0, 'f', 2)));
    }

    // TOP has the focus from the start and shows it, as Mute does after Tab:
    // the pixels the mark changes stand 3:1 or more from the window's colour,
    // on the plain window and the red, under light and dark themes.
    void focusedBoxShowsAMarkFromTheStart_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("red");
        for (const char *style : {"Fusion", "Windows", "Adwaita", "Adwaita-Dark"})
            for (const char *theme : {"standard", "light", "dark"})
                for (bool red : {false, true})
                    QTest::addRow("%s, %s%s", style, theme, red ? ", alarm red" : "")
                        << QString::fromLatin1(style) << QString::fromLatin1(theme) << red;
    }
    void focusedBoxShowsAMarkFromTheStart() {
        QFETCH(QString, style);
        QFETCH(QString, theme);
        QFETCH(bool, red);
        QStyle *s = QStyleFactory::create(style);
        if (!s) QSKIP(qPrintable(style + u" is not installed (scripts/deps.sh styles)"_s));
        QApplication::setStyle(s);
        QPalette palette = s->standardPalette();
        if (theme == u"dark"_s) palette = darkPalette();
        if (theme == u"light"_s) {
            palette.setColor(QPalette::Window, Qt::white);
            palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
        }
        QApplication::setPalette(palette);
        ShownForm f;
        auto *top = f.child<QCheckBox>("CBTop");
        auto *mute = f.child<QCheckBox>("CBMute");
        if (red) {
            toAlarmRed(*f.form);
            // The alarm gave RUN/STP the focus; the user takes it back to TOP.
            top->setFocus();
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(top));
        const auto shot = [&f](QCheckBox *box) {
            return f.form->grab(box->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage topFocused = shot(top), muteBare = shot(mute);
        QTest::keyClick(top, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(mute));
        const QImage topBare = shot(top), muteFocused = shot(mute);
        const QColor window = f.form->palette().color(QPalette::Window);
        for (const auto &[name, focused, bare] :
             {std::tuple{"TOP", topFocused, topBare}, std::tuple{"Mute", muteFocused, muteBare}}) {
            int marked = 0;
            double weakest = 21;
            for (int y = 0; y < focused.height(); ++y)
                for (int x = 0; x < focused.width(); ++x) {
                    if (focused.pixel(x, y) == bare.pixel(x, y)) continue;
                    ++marked;
                    weakest = std::min(weakest, contrast(focused.pixelColor(x, y), window));
                }
            QVERIFY2(marked >= 12, qPrintable(u"%1 pixels of the mark on %2"_s.arg(marked).arg(
                                       QString::fromLatin1(name))));
            QVERIFY2(weakest >= 3.0, qPrintable(u"a pixel of %1's mark at %2:1 to the window"_s
                                                    .arg(QString::fromLatin1(name))
                                                    .arg(weakest, 0, 'f', 2)));
        }
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
