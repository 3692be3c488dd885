// SPDX-License-Identifier: MIT
#include "toplayerwatch.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "xcbreply.h"

namespace corvana::qt {

namespace {

constexpr std::uint32_t WithdrawnState = 0;
constexpr const char *AtomNames[] = {"WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"};

Reply<xcb_get_property_reply_t> take(xcb_connection_t *connection,
                                     xcb_get_property_cookie_t cookie) {
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(connection, cookie, nullptr));
}

}  // namespace

TopLayerWatch::TopLayerWatch(QWidget &window, std::function<void(bool)> changed)
    : m_window(window), m_changed(std::move(changed)) {
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    m_connection = x11->connection();
    auto *c = static_cast<xcb_connection_t *>(m_connection);
    // Sent now and taken at the first notice, so that start-up waits for no answer.
    for (std::size_t i = 0; i < std::size(AtomNames); ++i)
        m_atomRequests[i] =
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(AtomNames[i])),
                            AtomNames[i])
                .sequence;
    // Qt selects property changes on its windows: the notices come without a
    // request of their own.
    qGuiApp->installNativeEventFilter(this);
}

TopLayerWatch::~TopLayerWatch() {
    if (!m_connection) return;
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    // An answer never taken would stay queued in the connection.
    for (const unsigned request : m_atomRequests)
        if (request) xcb_discard_reply(static_cast<xcb_connection_t *>(m_connection), request);
}

void TopLayerWatch::takeAtoms() {
    auto *c = static_cast<xcb_connection_t *>(m_connection);
    std::array<std::uint32_t *, std::size(AtomNames)> atoms{&m_wmState, &m_netWmState, &m_above};
    for (std::size_t i = 0; i < std::size(AtomNames); ++i) {
        if (!m_atomRequests[i]) continue;
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(c, {m_atomRequests[i]}, nullptr));
        m_atomRequests[i] = 0;
        *atoms[i] = reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
    }
}

bool TopLayerWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    const WId window = m_window.internalWinId();
    if (window == 0 || change->window != static_cast<xcb_window_t>(window)) return false;
    takeAtoms();
    // WM_STATE too: a window managed anew may keep the record it was mapped with.
    if (change->atom == m_netWmState || change->atom == m_wmState) read();
    return false;
}

void TopLayerWatch::read() {
    if (m_above == XCB_ATOM_NONE) return;
    auto *c = static_cast<xcb_connection_t *>(m_connection);
    const auto window = static_cast<xcb_window_t>(m_window.internalWinId());
    // Read now, not at the notice: of several changes in a row only the last
    // counts. Both asked at once, for one round trip to the X server.
    const auto wmStateCookie = xcb_get_property(c, 0, window, m_wmState, m_wmState, 0, 64);
    const auto stateCookie = xcb_get_property(c, 0, window, m_netWmState, XCB_ATOM_ATOM, 0, 64);
    const auto wmState = take(c, wmStateCookie);
    const auto state = take(c, stateCookie);
    if (!wmState || wmState->format != 32 || xcb_get_property_value_length(wmState.get()) < 4 ||
        *static_cast<const std::uint32_t *>(xcb_get_property_value(wmState.get())) ==
            WithdrawnState)
        return;
    if (!state || state->type != XCB_ATOM_ATOM || state->format != 32) return;
    const auto *first = static_cast<const std::uint32_t *>(xcb_get_property_value(state.get()));
    const auto *last = first + xcb_get_property_value_length(state.get()) / 4;
    const bool onTop = std::find(first, last, m_above) != last;
    if (onTop == m_onTop) return;
    m_onTop = onTop;
    m_changed(onTop);
}

}  // namespace corvana::qt
