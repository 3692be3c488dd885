// SPDX-License-Identifier: MIT
#include "fixedwindow.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace corvana::qt {
namespace {

constexpr std::chrono::milliseconds RestoreDelay{100};

}  // namespace

namespace {

constexpr char MotifHintsName[] = "_MOTIF_WM_HINTS";

// The Motif window manager hints, as window managers read them.
enum : std::uint32_t {
    HintsFunctions = 1u << 0,
    HintsDecorations = 1u << 1,

    FunctionMove = 1u << 2,
    FunctionMinimize = 1u << 3,
    FunctionClose = 1u << 5,

    DecorBorder = 1u << 1,
    DecorTitle = 1u << 3,
    DecorMenu = 1u << 4,
    DecorMinimize = 1u << 5,
};

struct MotifHints {
    std::uint32_t flags = HintsFunctions | HintsDecorations;
    std::uint32_t functions = FunctionMove;
    std::uint32_t decorations = DecorBorder | DecorTitle;
    std::uint32_t inputMode = 0;
    std::uint32_t status = 0;
};

// What Qt offers for the same flags, less resizing and maximising.
MotifHints fixedHints(Qt::WindowFlags flags) {
    MotifHints hints;
    if (flags.testFlag(Qt::WindowSystemMenuHint)) hints.decorations |= DecorMenu;
    if (flags.testFlag(Qt::WindowMinimizeButtonHint)) {
        hints.functions |= FunctionMinimize;
        hints.decorations |= DecorMinimize;
    }
    if (flags.testFlag(Qt::WindowCloseButtonHint)) hints.functions |= FunctionClose;
    return hints;
}

xcb_connection_t *connectionOf(void *connection) {
    return static_cast<xcb_connection_t *>(connection);
}

}  // namespace

FixedWindow::FixedWindow() {
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    m_connection = connection;
    m_atomRequest =
        xcb_intern_atom(connection, 0, std::strlen(MotifHintsName), MotifHintsName).sequence;
}

void FixedWindow::keep(QWidget &form) {
    if (m_form) return;
    m_form = &form;
    m_form->installEventFilter(this);
    // Elsewhere (Wayland) the window only gets its state back.
    if (!m_connection) return;
    qGuiApp->installNativeEventFilter(this);
    if (m_form->internalWinId()) writeHints();
}

FixedWindow::~FixedWindow() {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    // An answer never taken would stay queued in the connection.
    if (m_atomRequest) xcb_discard_reply(connectionOf(m_connection), m_atomRequest);
}

bool FixedWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_form) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::WinIdChange:
            // The native window is made (Qt writes its hints) before it is mapped.
            if (m_connection && m_form->internalWinId()) writeHints();
            break;
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            // Once the window manager is done with its change (a new size,
            // then the state that brought it), not in the middle of it.
            if (!m_restoreQueued && forced()) {
                m_restoreQueued = true;
                QTimer::singleShot(RestoreDelay, this, &FixedWindow::restore);
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

bool FixedWindow::forced() const {
    const bool fixedSize = m_form->minimumSize() == m_form->maximumSize();
    return (m_form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ||
           (fixedSize && m_form->size() != m_form->minimumSize());
}

void FixedWindow::restore() {
    m_restoreQueued = false;
    if (!forced()) return;
    // A window manager that insists gets one request back per change it
    // makes, never a tug of war: an unchanged size brings no new event.
    const Qt::WindowStates state = m_form->windowState();
    const Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen;
    // Out of the state, the window manager puts the window back where it
    // was; a size asked for now would come with the large window's place.
    if (state & large) {
        m_form->setWindowState(state & ~large);
        return;
    }
    if (!m_connection) return;
    // The size alone: QWidget::resize() would send the position Qt last
    // heard of too, which may be the large window's.
    // X counts device pixels.
    const QSize size = m_form->minimumSize() * m_form->devicePixelRatio();
    const std::uint32_t values[] = {static_cast<std::uint32_t>(size.width()),
                                    static_cast<std::uint32_t>(size.height())};
    xcb_configure_window(connectionOf(m_connection),
                         static_cast<xcb_window_t>(m_form->internalWinId()),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(connectionOf(m_connection));
}

bool FixedWindow::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (!m_form || !m_atom || eventType != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (change->atom != m_atom || change->state != XCB_PROPERTY_NEW_VALUE ||
        change->window != static_cast<xcb_window_t>(m_form->internalWinId()))
        return false;
    // Events carry the low 16 bits of the last request the server had
    // handled: a write after ours is Qt's.
    if (static_cast<std::int16_t>(change->sequence - static_cast<std::uint16_t>(m_lastWrite)) > 0)
        writeHints();
    return false;
}

void FixedWindow::writeHints() {
    xcb_connection_t *connection = connectionOf(m_connection);
    if (m_atomRequest) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, {m_atomRequest}, nullptr);
        m_atomRequest = 0;
        m_atom = reply ? reply->atom : 0;
        std::free(reply);
    }
    if (!m_atom) return;
    const MotifHints hints = fixedHints(m_form->windowFlags());
    m_lastWrite = xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                                      static_cast<xcb_window_t>(m_form->internalWinId()), m_atom,
                                      m_atom, 32, sizeof hints / sizeof(std::uint32_t), &hints)
                      .sequence;
}

}  // namespace corvana::qt
