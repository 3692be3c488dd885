// SPDX-License-Identifier: MIT
#include "toplayer.h"

#include <QCheckBox>
#include <QGuiApplication>

namespace corvana::qt {

void explainMissingTopLayer(QCheckBox &top) {
    // The prefix also matches variants such as "wayland-egl"; on other platforms the box stays as
    // it was.
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) return;
    const QString text = QStringLiteral(
        "On Wayland the timer cannot keep its window above the others, so TOP changes nothing "
        "here. Your compositor may do it for you (KWin: Keep Above Others in the window menu), "
        "or run the timer on X11 through XWayland.");
    top.setToolTip(text);
    // After the caption, which the description also holds.
    top.setAccessibleDescription(top.text() + QStringLiteral(". ") + text);
}

}  // namespace corvana::qt
