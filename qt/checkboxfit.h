// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <initializer_list>

class QCheckBox;
class QWidget;

namespace corvana::qt {

// Keeps check boxes inside their rectangles and inside `window` under any
// style: the indicator is held to the box's height, and the boxes share the
// largest caption font (the first of `families` that fits at `pixelSize`,
// else a smaller size) with which every box ends within the window. Their
// captions are written in the palette's WindowText under every style.
void fitCheckBoxes(QWidget &window, std::initializer_list<QCheckBox *> boxes,
                   const QStringList &families, int pixelSize);

// Whether `box`, as its style lays it out, lies inside its own rectangle and
// inside its window; `why` says what reaches out, when given.
bool checkBoxFits(const QCheckBox &box, QString *why = nullptr);

}  // namespace corvana::qt
