// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

namespace corvana::qt {

// How the window reads to assistive technology: widgets of class `window`
// are a frame, labels whose form marks them `decorative` (the colons) are
// left out of what a screen reader reads, labels it marks `field` read as
// their accessible name and their digits ("Hours 00"), and AlarmNotice is a
// notification.
// Call before the window's widgets are made; calling again changes nothing.
void installAccessibility(const QMetaObject &window);

// Tells a screen reader of a focused control's new caption. Qt 6.4's AT-SPI
// bridge sends the name change with an object where the name belongs, which
// Orca cannot speak; the focus, given anew to the control that has it, makes
// Orca read the control again, new caption and all. Nothing happens to a
// control without the focus: the caption is read when the focus gets there.
void announceCaption(QWidget &control);

// Tells assistive technology that the alarm has started. Nothing shows on
// screen: a child of the window with no size, which a screen reader sees as
// a notification appear when the alarm starts and go when it ends.
class AlarmNotice : public QWidget {
    Q_OBJECT

public:
    explicit AlarmNotice(QWidget &window);

    void setAlarm(bool on);
};

}  // namespace corvana::qt
