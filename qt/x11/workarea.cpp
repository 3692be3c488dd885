// SPDX-License-Identifier: MIT
#include "workarea.h"

#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformscreen.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "xcbreply.h"

namespace corvana::qt {

namespace {

// Created where missing: an atom lives as long as the X server, so one the
// window manager makes later is the same, and an unset property reads empty.
constexpr const char *CurrentDesktop = "_NET_CURRENT_DESKTOP";
constexpr const char *WorkAreas = "_NET_WORKAREA";
// Mutter's areas of the first workspace, the one in view at nearly every start.
constexpr const char *FirstDesktopAreas = "_GTK_WORKAREAS_D0";

xcb_connection_t *connectionOf(void *connection) {
    return static_cast<xcb_connection_t *>(connection);
}

unsigned askAtom(xcb_connection_t *c, const std::string &name) {
    return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()).sequence;
}

xcb_atom_t takeAtom(xcb_connection_t *c, unsigned request) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, {request}, nullptr));
    return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

// The 32-bit values of root properties of type CARDINAL, none for one unset;
// asked for together, so that they cost one round trip to the X server.
std::vector<std::vector<std::uint32_t>> cardinals(xcb_connection_t *c, xcb_window_t root,
                                                  const std::vector<xcb_atom_t> &names) {
    std::vector<xcb_get_property_cookie_t> cookies;
    for (const xcb_atom_t name : names)
        cookies.push_back(xcb_get_property(c, 0, root, name, XCB_ATOM_CARDINAL, 0, 1024));
    std::vector<std::vector<std::uint32_t>> values(names.size());
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookies[i], nullptr));
        if (!reply || reply->format != 32) continue;
        const auto *first = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
        values[i].assign(first, first + xcb_get_property_value_length(reply.get()) / 4);
    }
    return values;
}

QRect rectAt(const std::vector<std::uint32_t> &values, std::size_t index) {
    const std::size_t at = index * 4;
    if (values.size() < at + 4) return {};
    return {static_cast<int>(values[at]), static_cast<int>(values[at + 1]),
            static_cast<int>(values[at + 2]), static_cast<int>(values[at + 3])};
}

// Of several areas, the one that holds most of the monitor, on the monitor.
QRect onMonitor(const std::vector<std::uint32_t> &areas, const QRect &monitor) {
    QRect best;
    for (std::size_t i = 0; i * 4 + 4 <= areas.size(); ++i) {
        const QRect part = rectAt(areas, i) & monitor;
        if (part.width() * part.height() > best.width() * best.height()) best = part;
    }
    return best;
}

}  // namespace

WorkArea::WorkArea() {
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    m_connection = x11->connection();
    std::size_t i = 0;
    for (const char *name : {CurrentDesktop, WorkAreas, FirstDesktopAreas})
        m_atomRequests[i++] = askAtom(connectionOf(m_connection), name);
}

WorkArea::~WorkArea() {
    // An answer never taken would stay queued in the connection.
    for (const unsigned request : m_atomRequests)
        if (request) xcb_discard_reply(connectionOf(m_connection), request);
}

void WorkArea::takeAtoms() {
    for (std::size_t i = 0; i < m_atoms.size(); ++i) {
        if (!m_atomRequests[i]) continue;
        m_atoms[i] = takeAtom(connectionOf(m_connection), m_atomRequests[i]);
        m_atomRequests[i] = 0;
    }
}

std::optional<QRect> WorkArea::primary() {
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!m_connection || !primary || !primary->handle()) return std::nullopt;
    xcb_connection_t *c = connectionOf(m_connection);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return std::nullopt;
    takeAtoms();
    if (std::find(m_atoms.begin(), m_atoms.end(), XCB_ATOM_NONE) != m_atoms.end())
        return std::nullopt;
    const xcb_window_t root = screen->root;
    // The window manager's figures are in the X server's pixels.
    const QRect monitor = primary->handle()->geometry();

    const auto values = cardinals(c, root, {m_atoms[0], m_atoms[1], m_atoms[2]});
    const std::size_t desktop = values[0].empty() ? 0 : values[0].front();
    const std::vector<std::uint32_t> &workAreas = values[1];
    QRect area = onMonitor(
        desktop == 0
            ? values[2]
            : cardinals(c, root,
                        {takeAtom(c, askAtom(c, "_GTK_WORKAREAS_D" + std::to_string(desktop)))})
                  .front(),
        monitor);
    if (area.isEmpty()) {
        const QRect all = rectAt(workAreas, desktop);
        area = (all.isEmpty() ? rectAt(workAreas, 0) : all) & monitor;
    }
    if (area.isEmpty()) return std::nullopt;
    return QHighDpi::fromNativePixels(area, primary);
}

}  // namespace corvana::qt
