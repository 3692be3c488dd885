// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QPalette>
#include <QStringList>
#include <functional>

#include "windowops.h"

class QWidget;

namespace Ui {
class TMainForm;
}

namespace corvana {

// The first of `families` that is installed and shows `sample` within
// `width` pixels at `pixelSize`; when none does, the first installed one,
// made smaller until the sample fits.
QFont fittingFont(const QStringList &families, int pixelSize, const QString &sample, int width);

// The same choice with any test of fit: the first installed family in which
// `fits` holds at `pixelSize`, else the first installed one made smaller
// until it holds (or reaches `smallest` pixels). `fits` must be a test of
// width: a family is not tried after its "Condensed" or "Narrow" cut failed.
QFont fittingFont(const QStringList &families, int pixelSize,
                  const std::function<bool(const QFont &)> &fits, int smallest = 1);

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

}  // namespace corvana
