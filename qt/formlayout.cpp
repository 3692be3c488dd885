// SPDX-License-Identifier: MIT
#include "formlayout.h"

#include <QLabel>

#include "fieldfit.h"
#include "ui_corvana.h"

namespace corvana::qt {

void FormLayout::apply() {
    for (const QLabel *label : {m_ui.LabHH, m_ui.LabMM, m_ui.LabSS})
        m_fieldHomes.insert(label, label->geometry());
}

void FormLayout::fitToText(QLabel &label) {
    const QRect home = m_fieldHomes.value(&label, label.geometry());
    const FieldSpan span = fitField({home.left(), home.width()}, label.sizeHint().width(),
                                    label.alignment().testFlag(Qt::AlignRight));
    const QRect fitted(span.left, home.top(), span.width, home.height());
    if (fitted != label.geometry()) label.setGeometry(fitted);
}

}  // namespace corvana::qt
