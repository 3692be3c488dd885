// SPDX-License-Identifier: MIT
#include "formlayout.h"

#include <QFontMetrics>
#include <QLabel>

#include "fieldfit.h"
#include "ui_corvana.h"

namespace corvana::qt {
namespace {

QFont stretched(const QFont &font, int stretch) {
    if (stretch == 100) return font;
    QFont narrow = font;
    narrow.setStretch(stretch);
    return narrow;
}

}  // namespace

void FormLayout::apply() {
    for (const QLabel *label : {m_ui.LabHH, m_ui.LabMM, m_ui.LabSS})
        m_fieldHomes.insert(label, {label->geometry(), label->font()});
}

void FormLayout::fitToText(QLabel &label) {
    const Home home = m_fieldHomes.value(&label, {label.geometry(), label.font()});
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
