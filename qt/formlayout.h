// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QHash>
#include <QRect>

class QLabel;
class QWidget;

namespace Ui {
class TMainForm;
}

namespace corvana::qt {

// Where the window's controls go: where the form puts them, but for the
// time fields, which grow to fit their text, and all of them centred in a
// window that a compositor made larger than the form.
class FormLayout {
public:
    explicit FormLayout(Ui::TMainForm &ui) : m_ui(ui) {}

    // Takes the controls' places and the time fields' fonts from the form,
    // which must be set up and given its fonts.
    void apply();

    // Centres the controls, as the form lays them out, in a window of `size`.
    void place(QSize size);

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
    // Every control's rectangle in the form, and the form's size.
    QHash<QWidget *, QRect> m_homes;
    QSize m_formSize;
    // Where the form's top-left corner is in the window.
    QPoint m_offset;
};

}  // namespace corvana::qt
