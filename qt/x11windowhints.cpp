// SPDX-License-Identifier: MIT
#include "x11windowhints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#if defined(CORVANA_HAVE_XCB)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace corvana {

#if defined(CORVANA_HAVE_XCB)
namespace {

// Puts Motif hints on a form's X11 window that offer neither resizing nor maximising, and puts
// them back when something else rewrites the property. The constructor asks for the property's
// atom without waiting, and write() takes that answer on its first call, so it has to come before
// any property change can be recognised. After that, a new native window or a later foreign write
// leads back to write(). In a build without XCB the filters pass events on and nothing is written.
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

// Goes to the server as it lies in memory, so the order and the 32-bit width of the fields are the
// format itself.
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
    // Closing has a function bit but no decoration bit. With minimise and close both set,
    // functions is 4 + 8 + 32 = 44.
    if (flags.testFlag(Qt::WindowCloseButtonHint)) hints.functions |= FunctionClose;
    return hints;
}

xcb_connection_t *connectionOf(void *connection) {
    return static_cast<xcb_connection_t *>(connection);
}

}  // namespace
#endif

FixedWindowHints::FixedWindowHints(QWidget &form) : m_form(form) {
#if defined(CORVANA_HAVE_XCB)
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    m_connection = connection;
    m_atomRequest =
        xcb_intern_atom(connection, 0, std::strlen(MotifHintsName), MotifHintsName).sequence;
    m_form.installEventFilter(this);
    qGuiApp->installNativeEventFilter(this);
    // The form may already have its native window, and no WinIdChange would then come for it.
    if (m_form.internalWinId()) write();
#endif
}

FixedWindowHints::~FixedWindowHints() {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
#if defined(CORVANA_HAVE_XCB)
    // An answer never taken would stay queued in the connection.
    if (m_atomRequest) xcb_discard_reply(connectionOf(m_connection), m_atomRequest);
#endif
}

bool FixedWindowHints::eventFilter(QObject *watched, QEvent *event) {
    // The native window is made (Qt writes its hints) before it is mapped.
    if (watched == &m_form && event->type() == QEvent::WinIdChange && m_form.internalWinId())
        write();
    return QObject::eventFilter(watched, event);
}

// The sequence test compares 16-bit values by signed difference, so it survives the wrap: a last
// write of 65535 and an event of 2 give 3, a later write. The event of our own write gives 0 and
// is ignored; otherwise each write would set off the next.
bool FixedWindowHints::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
#if defined(CORVANA_HAVE_XCB)
    if (!m_atom || eventType != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (change->atom != m_atom || change->state != XCB_PROPERTY_NEW_VALUE ||
        change->window != static_cast<xcb_window_t>(m_form.internalWinId()))
        return false;
    // Events carry the low 16 bits of the last request the server had
    // handled: a write after ours is Qt's.
    if (static_cast<std::int16_t>(change->sequence - static_cast<std::uint16_t>(m_lastWrite)) > 0)
        write();
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

void FixedWindowHints::write() {
#if defined(CORVANA_HAVE_XCB)
    xcb_connection_t *connection = connectionOf(m_connection);
    // Runs once and may wait for the server. Clearing the request keeps the destructor from
    // discarding an answer already taken; a failed one leaves m_atom at 0, and nothing is ever
    // written.
    if (m_atomRequest) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, {m_atomRequest}, nullptr);
        m_atomRequest = 0;
        m_atom = reply ? reply->atom : 0;
        std::free(reply);
    }
    if (!m_atom) return;
    const MotifHints hints = fixedHints(m_form.windowFlags());
    m_lastWrite = xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                                      static_cast<xcb_window_t>(m_form.internalWinId()), m_atom,
                                      m_atom, 32, sizeof hints / sizeof(std::uint32_t), &hints)
                      .sequence;
#endif
}

}  // namespace corvana
