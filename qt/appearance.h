// SPDX-License-Identifier: MIT
#pragma once

#include <QPalette>

#include "windowops.h"

class QWidget;

namespace Ui {
class TMainForm;
}

namespace corvana::qt {

// Fonts and colours of the main window, taken from the platform's palette so
// that text stays readable in light and dark themes and on the alarm's red.
class Appearance {
public:
    Appearance(QWidget &form, Ui::TMainForm &ui) : m_form(form), m_ui(ui) {}

    // Sets the fonts and the plain colours; the form must be set up.
    void apply();

    void setColour(WindowColour colour);

    // Re-reads the platform palette, e.g. after a theme change.
    void refresh();

private:
    QWidget &m_form;
    Ui::TMainForm &m_ui;
    WindowColour m_colour = WindowColour::BtnFace;
    QPalette m_plain;
    QPalette m_plainCaptions;
    QPalette m_red;
};

}  // namespace corvana::qt
