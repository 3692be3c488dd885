// SPDX-License-Identifier: MIT
#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include "texts.h"

namespace corvana::qt {
namespace {

// A label that is there to be seen, not read: its text stays its name, but it
// reports itself as not showing, so a screen reader passes over it.
class DecorativeLabel : public QAccessibleWidget {
public:
    explicit DecorativeLabel(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

// The main window's class, which the factory below cannot be handed.
const QMetaObject *windowClass = nullptr;

QAccessibleInterface *interfaceFor(const QString &className, QObject *object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Qt reports a plain top-level widget as a filler, which screen readers
    // do not announce as a window.
    if (windowClass && className == QLatin1String(windowClass->className()))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String(AlarmNotice::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (className == QLatin1String("QLabel") && widget->property("decorative").toBool())
        return new DecorativeLabel(static_cast<QLabel *>(widget));
    return nullptr;
}

}  // namespace

void installAccessibility(const QMetaObject &window) {
    windowClass = &window;
    QAccessible::installFactory(interfaceFor);
}

AlarmNotice::AlarmNotice(QWidget &window) : QWidget(&window) {
    setAccessibleName(QString::fromUtf8(texts::AlarmNotice.data(), texts::AlarmNotice.size()));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
    hide();
}

void AlarmNotice::setAlarm(bool on) {
    if (on == !isHidden()) return;
    // Showing and hiding tell the accessibility bridges by themselves (on
    // AT-SPI as the notification's "showing" state); the alert event is for
    // the bridges that carry alerts.
    setVisible(on);
    if (on) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

}  // namespace corvana::qt
