// SPDX-License-Identifier: MIT
#include <QApplication>

#include "appicon.h"
#include "corvana.h"
#include "platformchoice.h"

// Chooses the platform before QApplication is constructed, because Qt loads its platform plugin
// there, then shows the form and runs the event loop.
int main(int argc, char *argv[]) {
    corvana::preferPlatformWithStayOnTop();
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvana.Timer"));
    QGuiApplication::setWindowIcon(corvana::appIcon());

    corvana::TMainForm MainForm;
    MainForm.showCentred();
    return app.exec();
}
