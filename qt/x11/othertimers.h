// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <vector>

#include "placement.h"

namespace corvana::qt {

// The frames of the other timers' windows on the X display, in Qt's
// coordinates: the windows the window manager lists (_NET_CLIENT_LIST, or
// the root's children without one) whose WM_CLASS is the timer's, `self`
// left out; ready before `self` is shown. Empty off X11: a Wayland client cannot see other windows,
// nor place its own.
std::vector<ScreenRect> otherTimerFrames(const QWidget &self);

}  // namespace corvana::qt
