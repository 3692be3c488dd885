// SPDX-License-Identifier: MIT
#include "boxfocusmark.h"

#include <QCheckBox>
#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOptionButton>

namespace corvana::qt {

// Replaces a check box's own painting: an event filter on the box catches each paint event,
// rebuilds the style option from the box's current state, lets the style draw it unfocused and
// then adds the frame.
BoxFocusMark::BoxFocusMark(QCheckBox &box) : QObject(&box) { box.installEventFilter(this); }

// The box is the filter's QObject parent and deletes it, so no pointer is kept.
void BoxFocusMark::apply(QCheckBox &box) { new BoxFocusMark(box); }

bool BoxFocusMark::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Paint) return QObject::eventFilter(watched, event);
    auto &box = static_cast<QCheckBox &>(*watched);
    QStyleOptionButton option;
    option.initFrom(&box);
    option.text = box.text();
    option.icon = box.icon();
    option.iconSize = box.iconSize();
    // initFrom() fills in only general widget state; pressed and checked must be added here.
    if (box.isDown()) option.state |= QStyle::State_Sunken;
    const Qt::CheckState check = box.checkState();
    option.state |= check == Qt::Checked            ? QStyle::State_On
                    : check == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                    : QStyle::State_Off;
    // The style's own frame stays off: the mark below is the only one.
    const bool focused = option.state & QStyle::State_HasFocus;
    option.state &= ~QStyle::State_HasFocus;
    QPainter painter(&box);
    box.style()->drawControl(QStyle::CE_CheckBox, &option, &painter, &box);
    if (focused) {
        const QRect text = box.style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, &box);
        painter.setPen(QPen(box.palette().color(QPalette::WindowText), 1, Qt::DotLine));
        // A one-pixel pen draws one pixel beyond the rectangle's width and height: 40x17 would
        // cover 41x18.
        painter.drawRect(text.adjusted(0, 0, -1, -1) & box.rect().adjusted(0, 0, -1, -1));
    }
    // Stops the box's own paintEvent(), which would paint over the mark.
    return true;
}

}  // namespace corvana::qt
