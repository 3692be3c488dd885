// SPDX-License-Identifier: MIT
#include "flatbutton.h"

#include <qdrawutil.h>

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace corvana {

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
    return true;
}

}  // namespace corvana
