// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QKeyEvent>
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
    const Ui::TMainForm &ui() const { return form->ui(); }
    QString display() const {
        return ui().LabHH->text() + ':' + ui().LabMM->text() + ':' + ui().LabSS->text();
    }
};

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
