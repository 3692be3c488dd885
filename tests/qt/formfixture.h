// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QLabel>
#include <QtTest>
#include <memory>

#include "alarmtone.h"
#include "corvana.h"
#include "timerstate.h"

namespace corvana::testing {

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
