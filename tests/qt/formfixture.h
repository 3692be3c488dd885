// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "alarmtone.h"
#include "corvana.h"
#include "timerstate.h"

namespace corvana::testing {

using namespace corvana::qt;

// Counts the tones the window asks for instead of playing them.
class CountingTone : public AlarmTone {
public:
    explicit CountingTone(int &count) : m_count(count) {}
    void play(unsigned, unsigned) override { ++m_count; }

private:
    int &m_count;
};

// The real form, shown and active, with a tone that only counts.
struct ShownForm {
    int tones = 0;
    std::unique_ptr<TMainForm> form;

    ShownForm() : form(std::make_unique<TMainForm>(std::make_unique<CountingTone>(tones))) {
        form->showCentred();
        form->activateWindow();
        if (!QTest::qWaitForWindowExposed(form.get())) qWarning("form not exposed");
        QApplication::setActiveWindow(form.get());
    }
    // The form's child of class W with the object name `name`, as the form
    // file names the controls and the form its timers; a missing one ends the
    // test run, since every check after it would only crash.
    template <class W>
    W *child(const char *name) const {
        W *found = form->findChild<W *>(QString::fromLatin1(name));
        if (!found) qFatal("the form has no %s named %s", W::staticMetaObject.className(), name);
        return found;
    }

    QString display() const {
        const auto text = [this](const char *name) { return child<QLabel>(name)->text(); };
        return text("LabHH") + u':' + text("LabMM") + u':' + text("LabSS");
    }

    // The colour the window shows, read from its top-left corner, clear of
    // every control.
    QColor shownColour() const {
        const QImage shot = form->grab(QRect(0, 0, 4, 4)).toImage();
        return shot.pixelColor(QPoint(1, 1) * shot.devicePixelRatio());
    }
};

// The window's colours: the theme's window colour, and the alarm's red.
// WCAG contrast of two colours, as the tests judge what a user can read.
inline double luminance(const QColor &c) {
    const auto ch = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
}
inline double contrast(const QColor &a, const QColor &b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// A dark desktop's palette.
inline QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    return p;
}

inline QColor plainColour() { return QApplication::palette().color(QPalette::Window); }
inline const QColor AlarmRed(255, 0, 0);

// A key as the X server delivers it: the physical key's keycode travels as
// the native scan code, next to Qt's key and the layout's text.
inline void sendNativeKey(QWidget *to, int qtKey, Qt::KeyboardModifiers mods, quint32 scanCode,
                          quint32 keysym, const QString &text = {}) {
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, scanCode, keysym, 0, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, scanCode, keysym, 0, text);
    QApplication::sendEvent(to, &release);
}

}  // namespace corvana::testing
