// SPDX-License-Identifier: MIT
#include "formlayout.h"

#include <QLabel>
#include <initializer_list>

#include "fieldfit.h"
#include "ui_corvana.h"

namespace corvana::qt {

void FormLayout::apply() {
    for (const QLabel *label : {m_ui.LabHH, m_ui.LabMM, m_ui.LabSS})
        m_fieldHomes.insert(label, label->geometry());
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_ui.LabHH, m_ui.LabMM, m_ui.LabSS, m_ui.Label1, m_ui.Label2, m_ui.BtnStart,
             m_ui.BtnClear, m_ui.CBTop, m_ui.CBMute})
        m_homes.insert(control, control->geometry());
    m_formSize = m_ui.LabHH->parentWidget()->size();
}

void FormLayout::place(QSize size) {
    if (m_formSize.isEmpty()) return;
    const QPoint offset((size.width() - m_formSize.width()) / 2,
                        (size.height() - m_formSize.height()) / 2);
    if (offset == m_offset) return;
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
    const QRect home = m_fieldHomes.value(&label, label.geometry()).translated(m_offset);
    const FieldSpan span = fitField({home.left(), home.width()}, label.sizeHint().width(),
                                    label.alignment().testFlag(Qt::AlignRight));
    const QRect fitted(span.left, home.top(), span.width, home.height());
    if (fitted != label.geometry()) label.setGeometry(fitted);
}

}  // namespace corvana::qt
