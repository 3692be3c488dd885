// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QAbstractButton;

namespace corvana::qt {

// How the window reads to assistive technology: widgets of class `window`
// are a frame, labels whose form marks them `decorative` (the colons) are
// left out of what a screen reader reads, labels it marks `field` read as
// their accessible name and their digits ("Hours 00"), and AlarmNotice is a
// notification.
// Call before the window's widgets are made; calling again changes nothing.
void installAccessibility(const QMetaObject &window);

// Gives the window its one-line description (texts::WindowDescription).
void describeWindow(QWidget &window);

// Names a control for a screen reader by a word a voice says, from its
// caption (texts::spokenName), and keeps the caption as its description. Call
// again when the caption changes.
void nameByCaption(QAbstractButton &control);

// Where what the window tells a screen reader appears: a status bar of the
// window with no size. Orca says a notification in a status bar without
// calling it one, which spares each sentence the word "notification".
class ReaderBar : public QWidget {
    Q_OBJECT

public:
    explicit ReaderBar(QWidget &window);
};

// Tells assistive technology that the alarm has started. Nothing shows on
// screen: a child of the reader bar with no size, which a screen reader sees
// as a notification appear when the alarm starts and go when it ends.
class AlarmNotice : public QWidget {
    Q_OBJECT

public:
    explicit AlarmNotice(ReaderBar &bar);

    void setAlarm(bool on);
};

// Tells a screen reader one sentence, as a notification that appears in the
// reader bar: Orca speaks a notification's name when it shows. Qt 6.4's
// AT-SPI bridge sends a changed name or description with an object where the
// text belongs, which Orca cannot speak, so each sentence is a notification
// of its own, and the one before it goes. Nothing shows on screen.
class Announcement : public QWidget {
    Q_OBJECT

public:
    Announcement(ReaderBar &bar, const QString &text);
};

}  // namespace corvana::qt
