// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QHash>
#include <QRect>

class QLabel;

namespace Ui {
class TMainForm;
}

namespace corvana::qt {

// Where the window's controls go: where the form puts them, but for the
// time fields, which grow to fit their text.
class FormLayout {
public:
    explicit FormLayout(Ui::TMainForm &ui) : m_ui(ui) {}

    // Takes the time fields' places and fonts from the form, which must be
    // set up and given its fonts.
    void apply();

    // Sizes a time field to its text, never narrower than the form made it.
    // A right-aligned field keeps its right edge, so "100" hours grow to the
    // left as far as the window's left edge, and are condensed where that
    // room is too narrow. The others keep their left edge.
    void fitToText(QLabel &label);

private:
    struct Home {
        QRect rect;
        QFont font;
    };

    Ui::TMainForm &m_ui;
    // The time fields' places and fonts in the form, which fitToText fits from.
    QHash<const QLabel *, Home> m_fieldHomes;
};

}  // namespace corvana::qt
