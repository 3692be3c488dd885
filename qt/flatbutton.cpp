// SPDX-License-Identifier: MIT
#include "flatbutton.h"

#include <qdrawutil.h>

#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QToolButton>

namespace corvana::qt {

FlatButtonLook::FlatButtonLook(QToolButton &button) : QObject(&button) {
    button.installEventFilter(this);
}

void FlatButtonLook::apply(QToolButton &button) { new FlatButtonLook(button); }

bool FlatButtonLook::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Paint) return QObject::eventFilter(watched, event);
    auto &button = static_cast<QToolButton &>(*watched);
    QPainter painter(&button);
    const QPalette &palette = button.palette();
    // No fill: the window's colour (plain or the alarm's red) shows through.
    if (button.isDown())
        qDrawShadePanel(&painter, button.rect(), palette, true, 1);
    else if (button.underMouse() && button.isEnabled())
        qDrawShadePanel(&painter, button.rect(), palette, false, 1);
    button.style()->drawItemText(&painter, button.rect(), Qt::AlignCenter, palette,
                                 button.isEnabled(), button.text(), QPalette::ButtonText);
    // Only Tab gives the button the focus. The mark is drawn in the caption's
    // colour, which the window keeps readable on its plain colour, on the
    // alarm's red and under dark themes; a style's own focus frame is made
    // for its filled buttons and can vanish on the red.
    if (button.hasFocus()) {
        painter.setPen(QPen(palette.color(QPalette::ButtonText), 1, Qt::DotLine));
        painter.drawRect(button.rect().adjusted(2, 2, -3, -3));
    }
    return true;
}

}  // namespace corvana::qt
