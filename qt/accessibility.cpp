// SPDX-License-Identifier: MIT
#include "accessibility.h"

#include <QAbstractButton>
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

// A time field, read as what it counts and its digits: "Hours 00". Orca's
// flat review reads a label's name and nothing else of it, so the name
// holds both, where the digits alone left the user to guess the field.
class TimeFieldLabel : public QAccessibleWidget {
public:
    explicit TimeFieldLabel(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        const QString digits = static_cast<const QLabel *>(widget())->text();
        if (t == QAccessible::Name) return widget()->accessibleName() + u' ' + digits;
        if (t == QAccessible::Value) return digits;
        return QAccessibleWidget::text(t);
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
    if (className == QLatin1String(ReaderBar::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    if (className == QLatin1String(AlarmNotice::staticMetaObject.className()) ||
        className == QLatin1String(Announcement::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (className == QLatin1String("QLabel") && widget->property("decorative").toBool())
        return new DecorativeLabel(static_cast<QLabel *>(widget));
    if (className == QLatin1String("QLabel") && widget->property("field").toBool())
        return new TimeFieldLabel(static_cast<QLabel *>(widget));
    return nullptr;
}

}  // namespace

void installAccessibility(const QMetaObject &window) {
    windowClass = &window;
    QAccessible::installFactory(interfaceFor);
}

void describeWindow(QWidget &window) {
    window.setAccessibleDescription(QString::fromUtf8(texts::WindowDescription.data(),
                                                      qsizetype(texts::WindowDescription.size())));
}

void nameByCaption(QAbstractButton &control) {
    const QByteArray caption = control.text().toUtf8();
    const std::string_view name = texts::spokenName({caption.data(), size_t(caption.size())});
    control.setAccessibleName(QString::fromUtf8(name.data(), qsizetype(name.size())));
    control.setAccessibleDescription(control.text());
}

namespace {

// A child of the window with no size, that takes no click and no focus.
void makeUnseen(QWidget &notice) {
    notice.setAttribute(Qt::WA_TransparentForMouseEvents);
    notice.setFocusPolicy(Qt::NoFocus);
    notice.setGeometry(0, 0, 0, 0);
}

}  // namespace

ReaderBar::ReaderBar(QWidget &window) : QWidget(&window) {
    makeUnseen(*this);
    // Shown by its parent when that shows.
    if (window.isVisible()) show();
}

AlarmNotice::AlarmNotice(ReaderBar &bar) : QWidget(&bar) {
    setAccessibleName(QString::fromUtf8(texts::AlarmNotice.data(), texts::AlarmNotice.size()));
    makeUnseen(*this);
    hide();
}

Announcement::Announcement(ReaderBar &bar, const QString &text) : QWidget(&bar) {
    setAccessibleName(text);
    makeUnseen(*this);
    // Shown by its parent when that shows: a sentence said before the window
    // is there waits for it.
    if (bar.isVisible()) show();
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
