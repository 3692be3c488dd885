// SPDX-License-Identifier: MIT
#include "windowgonewatch.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWidget>

namespace corvana::qt {

using namespace Qt::StringLiterals;

WindowGoneWatch::WindowGoneWatch(QWidget &window) : m_window(window) {
    // Qt selects the structure events on its windows, so the destruction
    // comes without a request of its own.
    if (qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        qGuiApp->installNativeEventFilter(this);
}

WindowGoneWatch::~WindowGoneWatch() {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

bool WindowGoneWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
    const auto *destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
    // A window Qt destroyed itself (to make a new one) is no longer the
    // widget's by the time its notice comes.
    const WId current = m_window.internalWinId();
    if (current == 0 || destroyed->window != static_cast<xcb_window_t>(current)) return false;
    // Every request Qt still makes on the window on its way out fails; those
    // failures say nothing the user could act on.
    QLoggingCategory::setFilterRules(u"qt.qpa.xcb.warning=false"_s);
    // exit(), not quit(): it also ends the warning box's loop, and asks no
    // window whether it may close.
    QCoreApplication::exit(0);
    return false;
}

}  // namespace corvana::qt
