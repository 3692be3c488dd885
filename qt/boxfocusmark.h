// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QCheckBox;

namespace corvana::qt {

// Paints a check box with a focus mark of the window's own: a dotted frame
// around its text in the text's colour, whenever the box has the focus. The
// styles draw theirs only once a key has moved the focus, so TOP, which has
// it from the start, showed none, and Fusion's faint frame on the plain
// window (#A6BCCA on #EFEFEF, 1.71:1) hardly shows at all. The text's colour
// reads on the plain window, on the alarm's red and under light and dark
// themes, which the window sees to.
class BoxFocusMark : public QObject {
    Q_OBJECT

public:
    // Paints `box` from now on; the mark belongs to the box.
    static void apply(QCheckBox &box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit BoxFocusMark(QCheckBox &box);
};

}  // namespace corvana::qt
