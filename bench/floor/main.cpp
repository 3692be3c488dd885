// SPDX-License-Identifier: MIT
// One QLabel in a window: what any Qt 6 Widgets program pays before it shows.
// With --tick the label counts down once a second in a window of the timer's
// size, as the timer's seconds field does: what one repaint a second costs.
#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("00"));
    label.setWindowTitle(QStringLiteral("Qt floor"));
    QTimer tick;
    if (QApplication::arguments().contains(QStringLiteral("--tick"))) {
        label.setFixedSize(280, 40);
        QFont font = label.font();
        font.setPixelSize(27);
        label.setFont(font);
        int left = 99;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            left = left > 0 ? left - 1 : 99;
            label.setText(QString::number(left));
        });
        tick.start(1000);
    }
    label.show();
    return app.exec();
}
