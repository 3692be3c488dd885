// SPDX-License-Identifier: MIT
#include <QApplication>

#include "corvana.h"
#include "platformchoice.h"

int main(int argc, char *argv[]) {
    corvana::preferPlatformWithStayOnTop();
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvana.Timer"));

    corvana::TMainForm MainForm;
    MainForm.showCentred();
    return app.exec();
}
