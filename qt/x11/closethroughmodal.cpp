// SPDX-License-Identifier: MIT
#include "closethroughmodal.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QWidget>
#include <cstring>

namespace corvana::qt {
namespace {

quint32 internAtom(xcb_connection_t *connection, const char *name) {
    // The 1 asks only for an atom that already exists, so a name the server does not know gives 0,
    // as a failed request does.
    const auto cookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const quint32 atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

}  // namespace

CloseThroughModal::CloseThroughModal(QWidget &window) : m_window(window) {
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    m_protocols = internAtom(connection, "WM_PROTOCOLS");
    m_deleteWindow = internAtom(connection, "WM_DELETE_WINDOW");
    // Without both atoms the filter is never installed, so the comparisons below never run against
    // 0.
    if (m_protocols && m_deleteWindow) qApp->installNativeEventFilter(this);
}

CloseThroughModal::~CloseThroughModal() {
    // qApp is null once the application object is gone. Qt ignores the removal of a filter that
    // was not installed.
    if (qApp) qApp->removeNativeEventFilter(this);
}

bool CloseThroughModal::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client, as a window manager's is: 161 & 0x7f
    // gives 33, XCB_CLIENT_MESSAGE.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
    if (client->type != m_protocols || client->format != 32 ||
        client->data.data32[0] != m_deleteWindow ||
        client->window != static_cast<xcb_window_t>(m_window.winId()))
        return false;
    QWidget *modal = QApplication::activeModalWidget();
    // With no modal box open, Qt handles the request itself.
    if (!modal) return false;
    modal->close();
    // Queued, so the window closes from the event loop after this filter has returned; true then
    // keeps Qt from handling the message too.
    QMetaObject::invokeMethod(&m_window, &QWidget::close, Qt::QueuedConnection);
    return true;
}

}  // namespace corvana::qt
