// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QPixmapCache>

#include "appicon.h"
#include "corvana.h"
#include "platformchoice.h"
#include "quietrepaint.h"

int main(int argc, char *argv[]) {
    corvana::preferPlatformWithStayOnTop();
    corvana::avoidSharedMemoryImages();
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvana.Timer"));
    QGuiApplication::setWindowIcon(corvana::appIcon());
    // Qt empties its pixmap cache on a timer 30 s after the style last cached
    // a control, which wakes an idle timer for nothing; the window's few small
    // controls paint as fast without the cache.
    QPixmapCache::setCacheLimit(0);

    corvana::TMainForm MainForm;
    MainForm.showCentred();
    return app.exec();
}
