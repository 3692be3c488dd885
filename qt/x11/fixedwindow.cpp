// SPDX-License-Identifier: MIT
#include "fixedwindow.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdlib>
#include <cstring>

#include "withdrawnremap.h"

namespace corvana::qt {
namespace {

constexpr std::chrono::milliseconds RestoreDelay{100};
// How long a window manager may take to leave a large state on request
// before the window is taken to be stuck in it.
constexpr std::chrono::milliseconds LeaveLargeDelay{300};

}  // namespace

namespace {

// The Motif hints first; then what a request to leave a large state names.
constexpr std::array<const char *, 5> AtomNames = {
    "_MOTIF_WM_HINTS", "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_FULLSCREEN"};
enum { MotifHintsAtom, NetWmState, MaximizedHorz, MaximizedVert, Fullscreen };
constexpr std::uint32_t StateRemove = 0;
// The request comes from an application, not a pager or the user.
constexpr std::uint32_t FromApplication = 1;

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
    for (std::size_t i = 0; i < AtomNames.size(); ++i)
        m_atomRequests[i] =
            xcb_intern_atom(connection, 0, std::strlen(AtomNames[i]), AtomNames[i]).sequence;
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
    for (unsigned &request : m_atomRequests)
        if (request) xcb_discard_reply(connectionOf(m_connection), request);
}

void FixedWindow::takeAtoms() {
    xcb_connection_t *connection = connectionOf(m_connection);
    for (std::size_t i = 0; i < AtomNames.size(); ++i) {
        if (!m_atomRequests[i]) continue;
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, {m_atomRequests[i]}, nullptr);
        m_atomRequests[i] = 0;
        m_atoms[i] = reply ? reply->atom : 0;
        std::free(reply);
    }
}

bool FixedWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_form) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::WinIdChange:
            // The native window is made (Qt writes its hints) before it is mapped.
            if (m_connection && m_form->internalWinId()) writeHints();
            break;
        case QEvent::Move:
            // Where the window goes back to should it have to be mapped anew.
            if (!forced() && !largeOnX())
                m_place = m_form->geometry().topLeft() * m_form->devicePixelRatio();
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
        if (!m_connection) return;
        // Asked of the window manager too: Qt asks only to leave a state it
        // asked for itself, not one the window manager chose (awesome).
        leaveLargeStates();
        QTimer::singleShot(LeaveLargeDelay, this, &FixedWindow::withdrawIfStillLarge);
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

void FixedWindow::leaveLargeStates() {
    takeAtoms();
    xcb_connection_t *connection = connectionOf(m_connection);
    const auto window = static_cast<xcb_window_t>(m_form->internalWinId());
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    const xcb_window_t root = tree ? tree->root : xcb_window_t{XCB_WINDOW_NONE};
    std::free(tree);
    if (!m_atoms[NetWmState] || root == XCB_WINDOW_NONE) return;
    const std::array<std::array<std::uint32_t, 2>, 2> requests = {
        {{m_atoms[MaximizedHorz], m_atoms[MaximizedVert]}, {m_atoms[Fullscreen], 0}}};
    for (const auto &[first, second] : requests) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_atoms[NetWmState];
        event.data.data32[0] = StateRemove;
        event.data.data32[1] = first;
        event.data.data32[2] = second;
        event.data.data32[3] = FromApplication;
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    }
    xcb_flush(connection);
}

bool FixedWindow::largeOnX() {
    takeAtoms();
    if (!m_atoms[NetWmState]) return false;
    xcb_connection_t *connection = connectionOf(m_connection);
    const auto cookie =
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(m_form->internalWinId()),
                         m_atoms[NetWmState], XCB_ATOM_ATOM, 0, 32);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    bool large = false;
    if (reply && reply->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        const int n = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < n; ++i)
            large = large || atoms[i] == m_atoms[MaximizedHorz] ||
                    atoms[i] == m_atoms[MaximizedVert] || atoms[i] == m_atoms[Fullscreen];
    }
    std::free(reply);
    return large;
}

void FixedWindow::withdrawIfStillLarge() {
    if (!m_form || !largeOnX()) return;
    // No way out of the state (awesome keeps a maximised window so whatever it
    // is asked): mapped anew, the window is managed afresh, in its own size
    // and place.
    if (!m_remap)
        m_remap = std::make_unique<WithdrawnRemap>(
            m_connection, static_cast<std::uint32_t>(m_form->internalWinId()), this);
    if (m_place)
        m_remap->start({{m_place->x(), m_place->y()}});
    else
        m_remap->start();
}

bool FixedWindow::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (!m_form || !m_atoms[MotifHintsAtom] || eventType != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (change->atom != m_atoms[MotifHintsAtom] || change->state != XCB_PROPERTY_NEW_VALUE ||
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
    takeAtoms();
    if (!m_atoms[MotifHintsAtom]) return;
    const MotifHints hints = fixedHints(m_form->windowFlags());
    m_lastWrite = xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                                      static_cast<xcb_window_t>(m_form->internalWinId()),
                                      m_atoms[MotifHintsAtom], m_atoms[MotifHintsAtom], 32,
                                      sizeof hints / sizeof(std::uint32_t), &hints)
                      .sequence;
}

}  // namespace corvana::qt
