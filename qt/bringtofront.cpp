// SPDX-License-Identifier: MIT
#include "bringtofront.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "x11/xcbreply.h"

namespace corvana::qt {

namespace {

using namespace Qt::StringLiterals;

// The request comes from an application, not a pager: the window manager
// weighs its time against the user's last action.
constexpr std::uint32_t FromApplication = 1;
// Should the X server never report the time: the window manager then judges
// a request without one.
constexpr int ServerTimeWaitMs = 1000;
// A startup message travels in pieces of this many bytes.
constexpr std::size_t StartupPiece = 20;

xcb_atom_t atom(xcb_connection_t *connection, const char *name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t window) {
    Reply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

// The time a startup id carries after "_TIME", 0 when it has none.
xcb_timestamp_t startupTime(const QString &token) {
    static const QRegularExpression time(u"_TIME(\\d+)$"_s);
    const QRegularExpressionMatch match = time.match(token);
    return match.hasMatch() ? match.captured(1).toUInt() : 0;
}

// A startup message's value, quoted as the startup notification protocol has it.
QByteArray quoted(const QString &value) {
    QByteArray out = "\"";
    for (const char c : value.toUtf8()) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// Asks the window manager for the window on X11, once the time is known.
class X11FrontRequest : public QObject, public QAbstractNativeEventFilter {
public:
    X11FrontRequest(QWidget &window, xcb_connection_t *connection, const QString &token)
        : QObject(&window),
          m_connection(connection),
          m_window(static_cast<xcb_window_t>(window.winId())),
          m_token(token) {
        m_root = rootOf(m_connection, m_window);
        m_activeWindow = atom(m_connection, "_NET_ACTIVE_WINDOW");
        if (const xcb_timestamp_t time = startupTime(token)) {
            send(time);
            return;
        }
        // The time of a change to a property of the window's own is the X
        // server's time now: appending nothing changes it without a trace.
        m_timeProperty = atom(m_connection, "_CORVANA_TIMER_TIME");
        qApp->installNativeEventFilter(this);
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_timeProperty,
                            XCB_ATOM_CARDINAL, 32, 0, nullptr);
        xcb_flush(m_connection);
        QTimer::singleShot(ServerTimeWaitMs, this, [this] { send(XCB_CURRENT_TIME); });
    }

    ~X11FrontRequest() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (m_sent || eventType != "xcb_generic_event_t") return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (property->window == m_window && property->atom == m_timeProperty) send(property->time);
        return false;
    }

private:
    void send(xcb_timestamp_t time) {
        if (m_sent) return;
        m_sent = true;
        deleteLater();
        if (m_root == XCB_WINDOW_NONE || m_activeWindow == XCB_ATOM_NONE) return;
        if (!m_token.isEmpty()) {
            // The startup the service began for the click ends in this window.
            const QByteArray id = m_token.toUtf8();
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window,
                                atom(m_connection, "_NET_STARTUP_ID"),
                                atom(m_connection, "UTF8_STRING"), 8,
                                static_cast<std::uint32_t>(id.size()), id.constData());
        }
        // A minimised window is shown again by the same request.
        clientMessage(m_activeWindow, 32, {FromApplication, time, XCB_WINDOW_NONE, 0, 0},
                      XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
        if (!m_token.isEmpty()) startupComplete();
        xcb_flush(m_connection);
    }

    void startupComplete() {
        const xcb_atom_t begin = atom(m_connection, "_NET_STARTUP_INFO_BEGIN");
        const xcb_atom_t more = atom(m_connection, "_NET_STARTUP_INFO");
        QByteArray text = "remove: ID=" + quoted(m_token);
        text += '\0';
        for (qsizetype at = 0; at < text.size(); at += StartupPiece) {
            std::array<std::uint32_t, 5> piece{};
            std::memcpy(piece.data(), text.constData() + at,
                        std::min<std::size_t>(StartupPiece, text.size() - at));
            clientMessage(at == 0 ? begin : more, 8, piece, XCB_EVENT_MASK_PROPERTY_CHANGE);
        }
    }

    void clientMessage(xcb_atom_t type, std::uint8_t format, std::array<std::uint32_t, 5> data,
                       std::uint32_t mask) {
        if (type == XCB_ATOM_NONE) return;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = format;
        event.window = m_window;
        event.type = type;
        std::memcpy(event.data.data32, data.data(), sizeof(event.data.data32));
        xcb_send_event(m_connection, 0, m_root, mask, reinterpret_cast<const char *>(&event));
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_window;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    xcb_atom_t m_timeProperty = XCB_ATOM_NONE;
    QString m_token;
    bool m_sent = false;
};

}  // namespace

void bringToFront(QWidget &window, const QString &activationToken) {
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection()) {
        new X11FrontRequest(window, x11->connection(), activationToken);
        return;
    }
    // Qt's Wayland client hands this token to the compositor with the request.
    if (!activationToken.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    if (window.isMinimized()) window.showNormal();
    window.raise();
    window.activateWindow();
}

}  // namespace corvana::qt
