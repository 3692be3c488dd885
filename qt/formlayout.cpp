// SPDX-License-Identifier: MIT
#include "formlayout.h"

#include <QFontMetrics>
#include <QLabel>
#include <initializer_list>

#include "fieldfit.h"
#include "ui_corvana.h"

namespace corvana::qt {
namespace {

QFont stretched(const QFont &font, int stretch) {
    // At 100 the form's own font comes back as it is, with no stretch set on it.
    if (stretch == 100) return font;
    QFont narrow = font;
    narrow.setStretch(stretch);
    return narrow;
}

}  // namespace

void FormLayout::apply() {
    // Must run before any fitting or centring: a second run afterwards would record the moved
    // places as the form's.
    for (const QLabel *label : {m_ui.LabHH, m_ui.LabMM, m_ui.LabSS})
        m_fieldHomes.insert(label, {label->geometry(), label->font()});
    // The time fields are listed here too, so that the loop in place() reaches them; their
    // rectangles are taken from m_fieldHomes instead.
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_ui.LabHH, m_ui.LabMM, m_ui.LabSS, m_ui.Label1, m_ui.Label2, m_ui.BtnStart,
             m_ui.BtnClear, m_ui.CBTop, m_ui.CBMute})
        m_homes.insert(control, control->geometry());
    m_formSize = m_ui.LabHH->parentWidget()->size();
}

void FormLayout::place(QSize size) {
    // Before apply() the size is still invalid, which counts as empty, so nothing moves.
    if (m_formSize.isEmpty()) return;
    // A 200x100 form in a 260x140 window gets the offset (30, 20).
    const QPoint offset((size.width() - m_formSize.width()) / 2,
                        (size.height() - m_formSize.height()) / 2);
    if (offset == m_offset) return;
    // Stored before the loop, because fitToText() reads it.
    m_offset = offset;
    for (auto home = m_homes.cbegin(); home != m_homes.cend(); ++home) {
        // A time field keeps the width its text gave it.
        if (auto *field = qobject_cast<QLabel *>(home.key()); m_fieldHomes.contains(field))
            fitToText(*field);
        else
            home.key()->setGeometry(home.value().translated(offset));
    }
}

void FormLayout::fitToText(QLabel &label) {
    // Starts from a copy of the form's values, not the label's current ones, so a shorter text
    // undoes earlier widening or condensing.
    Home home = m_fieldHomes.value(&label, {label.geometry(), label.font()});
    home.rect.translate(m_offset);
    const QString text = label.text();
    const FieldFit fit =
        fitField({home.rect.left(), home.rect.width()}, label.alignment().testFlag(Qt::AlignRight),
                 [&](int stretch) {
                     return QFontMetrics(stretched(home.font, stretch)).horizontalAdvance(text);
                 });
    const QFont font = stretched(home.font, fit.stretch);
    if (font != label.font()) label.setFont(font);
    const QRect fitted(fit.span.left, home.rect.top(), fit.span.width, home.rect.height());
    if (fitted != label.geometry()) label.setGeometry(fitted);
}

}  // namespace corvana::qt
