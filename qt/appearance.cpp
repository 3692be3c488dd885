// SPDX-License-Identifier: MIT
#include "appearance.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

#include "boxfocusmark.h"
#include "checkboxfit.h"
#include "contrast.h"
#include "flatbutton.h"
#include "fontfit.h"
#include "ui_corvana.h"

namespace corvana::qt {
namespace {

using namespace Qt::StringLiterals;

constexpr int FieldPixels = 27;
constexpr int ButtonPixels = 13;
constexpr int BoxPixels = 11;
constexpr int FieldWidth = 30;

// Families the window was drawn for first, then narrow ones common on
// Linux: the time fields are sized for Tahoma's digits.
const QStringList FieldFamilies = {
    u"Tahoma"_s,       u"DejaVu Sans Condensed"_s, u"Liberation Sans Narrow"_s,
    u"Arial Narrow"_s, u"DejaVu Sans"_s,           u"Liberation Sans"_s};
const QStringList CaptionFamilies = {u"Tahoma"_s, u"DejaVu Sans"_s, u"Liberation Sans"_s,
                                     u"Arial"_s};

Rgb8 rgb8(const QColor &c) {
    const QColor rgb = c.toRgb();
    return {static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
            static_cast<std::uint8_t>(rgb.blue())};
}

double contrast(const QColor &a, const QColor &b) { return contrastRatio(rgb8(a), rgb8(b)); }

// Readable text on a background: black or white, whichever stands out more.
QColor textOn(const QColor &background) {
    return blackReadsBetterOn(rgb8(background)) ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace

void Appearance::apply() {
    const QFont field = fittingFont(FieldFamilies, FieldPixels, u"00"_s, FieldWidth);
    for (QLabel *label : {m_ui.LabHH, m_ui.LabMM, m_ui.LabSS, m_ui.Label1, m_ui.Label2})
        label->setFont(field);
    const QFont button = installedFont(CaptionFamilies, ButtonPixels);
    for (QToolButton *b : {m_ui.BtnStart, m_ui.BtnClear}) {
        b->setFont(button);
        FlatButtonLook::apply(*b);
    }
    fitCheckBoxes(m_form, {m_ui.CBTop, m_ui.CBMute}, CaptionFamilies, BoxPixels);
    for (QCheckBox *box : {m_ui.CBTop, m_ui.CBMute}) BoxFocusMark::apply(*box);
    refresh();
}

void Appearance::refresh() {
    const QPalette base = QApplication::palette(&m_form);
    const QColor face = base.color(QPalette::Window);

    m_plain = base;
    m_plainCaptions = base;
    // Captions of buttons and boxes are drawn in the palette's highlight
    // (accent) colour, the nearest Qt has to the active title bar's colour,
    // where it reads well on the window, else in the ordinary text colour.
    const QColor accent = base.color(QPalette::Highlight);
    const QColor caption =
        contrast(accent, face) >= 3.0 ? accent : base.color(QPalette::WindowText);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText})
        m_plainCaptions.setColor(role, caption);

    m_red = base;
    const QColor red(255, 0, 0);
    m_red.setColor(QPalette::Window, red);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText})
        m_red.setColor(role, textOn(red));
    // Styles (Fusion) mark the focused box in the highlight colour; a blue
    // one hardly shows on the red.
    if (contrast(accent, red) < 3.0) {
        m_red.setColor(QPalette::Highlight, textOn(red));
        m_red.setColor(QPalette::HighlightedText, textOn(textOn(red)));
    }

    setColour(m_colour);
}

void Appearance::setColour(WindowColour colour) {
    m_colour = colour;
    const bool red = colour == WindowColour::Red;
    m_form.setPalette(red ? m_red : m_plain);
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_ui.BtnStart, m_ui.BtnClear, m_ui.CBTop, m_ui.CBMute})
        w->setPalette(red ? m_red : m_plainCaptions);
}

}  // namespace corvana::qt
