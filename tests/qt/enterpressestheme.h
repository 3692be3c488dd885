// SPDX-License-Identifier: MIT
#pragma once

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

#include <QList>
#include <QVariant>

namespace corvana::testing {

// While it lives, the application's platform theme lets Return and keypad
// Enter press a focused button, as GNOME's and GTK's themes do; the
// offscreen platform loads no such theme of its own.
class EnterPressesButtons : public QPlatformTheme {
public:
    EnterPressesButtons() : m_saved(QGuiApplicationPrivate::platform_theme) {
        QGuiApplicationPrivate::platform_theme = this;
    }
    ~EnterPressesButtons() override { QGuiApplicationPrivate::platform_theme = m_saved; }
    EnterPressesButtons(const EnterPressesButtons &) = delete;
    EnterPressesButtons &operator=(const EnterPressesButtons &) = delete;

    QVariant themeHint(ThemeHint hint) const override {
        if (hint == ButtonPressKeys)
            return QVariant::fromValue(
                QList<Qt::Key>{Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Select});
        return m_saved ? m_saved->themeHint(hint) : QPlatformTheme::themeHint(hint);
    }

private:
    QPlatformTheme *m_saved;
};

}  // namespace corvana::testing
