// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QToolButton;

namespace corvana::qt {

// Paints a flat button the way the window wants it: only its caption on the
// window's colour, a raised edge while the mouse is over it, a sunken one
// while it is held down and a dotted frame inside while it has the focus. Qt's styles fill an
// auto-raise tool button's whole panel under the mouse instead, a light box that stands out on the
// red of the alarm.
class FlatButtonLook : public QObject {
    Q_OBJECT

public:
    // Paints `button` from now on; the look belongs to the button.
    static void apply(QToolButton &button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FlatButtonLook(QToolButton &button);
};

}  // namespace corvana::qt
