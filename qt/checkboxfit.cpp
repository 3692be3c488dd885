// SPDX-License-Identifier: MIT
#include "checkboxfit.h"

#include <QCheckBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <algorithm>

#include "fontfit.h"

namespace corvana::qt {
namespace {

using namespace Qt::StringLiterals;

// The window's style with two corrections for its boxes.
class BoxStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Some styles (Adwaita's) reserve a 22-pixel square for the indicator,
    // more than the 17 pixels a box has: the box then reaches into its
    // neighbour.
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        if ((metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) && widget)
            return std::min(value, widget->height());
        return value;
    }

    // Some styles (Adwaita's) write the caption in the palette's Text colour,
    // which others (Fusion, Windows) keep for the check mark on the
    // indicator's base: the caption is given WindowText, the colour the
    // window sets for captions, in that role alone, so the mark keeps its own.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (element != CE_CheckBoxLabel || !button) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionButton caption = *button;
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            caption.palette.setColor(group, QPalette::Text,
                                     caption.palette.color(group, QPalette::WindowText));
        QProxyStyle::drawControl(element, &caption, painter, widget);
    }
};

// The smallest caption that is still worth reading.
constexpr int SmallestPixels = 8;

// Narrow families tried when the ordinary ones are too wide for the style.
const QStringList NarrowFamilies = {u"DejaVu Sans Condensed"_s, u"Liberation Sans Narrow"_s,
                                    u"Arial Narrow"_s};

QRect layoutRect(const QCheckBox &box, QStyle::SubElement element) {
    QStyleOptionButton option;
    option.initFrom(&box);
    option.text = box.text();
    return box.style()->subElementRect(element, &option, &box);
}

}  // namespace

bool checkBoxFits(const QCheckBox &box, QString *why) {
    const QRect click = layoutRect(box, QStyle::SE_CheckBoxClickRect);
    const QRect own = box.rect();
    const int room = box.parentWidget() ? box.parentWidget()->width() - box.x() : own.width();
    const int right = std::max(click.right() + 1, box.sizeHint().width());
    const bool fits = click.top() >= own.top() && click.bottom() <= own.bottom() && right <= room;
    if (!fits && why)
        *why = (u"%1: laid out %2,%3 %4x%5 (%6 px wide with its margins) in %7x%8, %9 px "
                "to the window's edge"_s)
                   .arg(box.text())
                   .arg(click.x())
                   .arg(click.y())
                   .arg(click.width())
                   .arg(click.height())
                   .arg(right)
                   .arg(own.width())
                   .arg(own.height())
                   .arg(room);
    return fits;
}

void fitCheckBoxes(QWidget &window, std::initializer_list<QCheckBox *> boxes,
                   const QStringList &families, int pixelSize) {
    if (QStyle *base = QStyleFactory::create(window.style()->name())) {
        auto *style = new BoxStyle(base);
        style->setParent(&window);
        for (QCheckBox *box : boxes) box->setStyle(style);
    }
    const auto fits = [&](const QFont &font) {
        return std::all_of(boxes.begin(), boxes.end(), [&](QCheckBox *box) {
            box->setFont(font);
            return checkBoxFits(*box);
        });
    };
    const QFont font = fittingFont(families + NarrowFamilies, pixelSize, fits, SmallestPixels);
    for (QCheckBox *box : boxes) box->setFont(font);
}

}  // namespace corvana::qt
