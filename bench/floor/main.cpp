// SPDX-License-Identifier: MIT
// One QLabel in a window: what any Qt 6 Widgets program pays before it shows.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("00"));
    label.setWindowTitle(QStringLiteral("Qt floor"));
    label.show();
    return app.exec();
}
