// SPDX-License-Identifier: MIT
#include "withdrawnremap.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "xcbreply.h"

namespace corvana::qt {

namespace {

// How long the window manager may take to let the window go before the
// window maps again anyway.
constexpr int FallbackMs = 1000;
constexpr std::uint32_t WithdrawnState = 0;

enum Atom {
    WmState,
    NetWmState,
    NetWmStateHidden,
    NetWmStateFocused,
    NetWmStateDemandsAttention,
    NetWmStateMaximizedHorz,
    NetWmStateMaximizedVert,
    NetWmStateFullscreen,
    NetWmDesktop,
    NetWmUserTime,
    NetWmUserTimeWindow,
    AtomCount
};
constexpr const char *AtomNames[] = {"WM_STATE",
                                     "_NET_WM_STATE",
                                     "_NET_WM_STATE_HIDDEN",
                                     "_NET_WM_STATE_FOCUSED",
                                     "_NET_WM_STATE_DEMANDS_ATTENTION",
                                     "_NET_WM_STATE_MAXIMIZED_HORZ",
                                     "_NET_WM_STATE_MAXIMIZED_VERT",
                                     "_NET_WM_STATE_FULLSCREEN",
                                     "_NET_WM_DESKTOP",
                                     "_NET_WM_USER_TIME",
                                     "_NET_WM_USER_TIME_WINDOW"};
static_assert(std::size(AtomNames) == AtomCount, "a name for every atom");

xcb_connection_t *connectionOf(void *connection) {
    return static_cast<xcb_connection_t *>(connection);
}

Reply<xcb_get_property_reply_t> readProperty(xcb_connection_t *connection, xcb_window_t window,
                                             xcb_atom_t name, xcb_atom_t type) {
    const auto cookie = xcb_get_property(connection, 0, window, name, type, 0, 64);
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(connection, cookie, nullptr));
}

std::vector<std::uint32_t> values(const Reply<xcb_get_property_reply_t> &reply) {
    if (!reply || reply->format != 32) return {};
    const auto *first = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return {first, first + xcb_get_property_value_length(reply.get()) / 4};
}

}  // namespace

WithdrawnRemap::WithdrawnRemap(void *connection, std::uint32_t window, QObject *parent)
    : QObject(parent), m_connection(connection), m_window(window) {
    m_fallback.setSingleShot(true);
    m_fallback.setInterval(FallbackMs);
    connect(&m_fallback, &QTimer::timeout, this, &WithdrawnRemap::mapAgain);
    xcb_connection_t *c = connectionOf(m_connection);
    // One round trip for the names and the root.
    std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
    for (std::size_t i = 0; i < AtomCount; ++i)
        cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(AtomNames[i])),
                                     AtomNames[i]);
    const auto treeCookie = xcb_query_tree(c, m_window);
    m_atoms.resize(AtomCount, XCB_ATOM_NONE);
    for (std::size_t i = 0; i < AtomCount; ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        if (reply) m_atoms[i] = reply->atom;
    }
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    m_root = tree ? tree->root : std::uint32_t{XCB_WINDOW_NONE};
}

WithdrawnRemap::~WithdrawnRemap() {
    if (qApp) qApp->removeNativeEventFilter(this);
}

void WithdrawnRemap::start(std::optional<std::pair<std::int32_t, std::int32_t>> place) {
    if (m_running || m_root == XCB_WINDOW_NONE) return;
    xcb_connection_t *c = connectionOf(m_connection);
    const auto &atom = m_atoms;
    // Taken now, while the window manager still shows them.
    m_states = values(readProperty(c, m_window, atom[NetWmState], XCB_ATOM_ATOM));
    const auto attention =
        std::find(m_states.begin(), m_states.end(), atom[NetWmStateDemandsAttention]);
    m_demandsAttention = attention != m_states.end();
    // The window manager's own bookkeeping, the sizes the fixed window never
    // takes, and attention, which is asked for again below.
    std::erase_if(m_states, [&atom](std::uint32_t a) {
        return a == atom[NetWmStateHidden] || a == atom[NetWmStateFocused] ||
               a == atom[NetWmStateDemandsAttention] || a == atom[NetWmStateMaximizedHorz] ||
               a == atom[NetWmStateMaximizedVert] || a == atom[NetWmStateFullscreen];
    });
    const auto desktop = values(readProperty(c, m_window, atom[NetWmDesktop], XCB_ATOM_CARDINAL));
    m_hasDesktop = !desktop.empty();
    m_desktop = m_hasDesktop ? desktop.front() : 0;
    // Let go, the window is left where its frame was (mutter): it goes back
    // where it is now, or where it was asked to, which its static gravity keeps.
    Reply<xcb_translate_coordinates_reply_t> now(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, m_window, m_root, 0, 0), nullptr));
    m_place = place;
    if (!m_place && now) m_place = {{now->dst_x, now->dst_y}};

    m_running = true;
    qApp->installNativeEventFilter(this);
    // Withdrawn as the window manager's conventions ask: unmapped, and told
    // so on the root, which a window manager that already sees the window
    // unmapped needs to hear.
    xcb_unmap_window(c, m_window);
    xcb_unmap_notify_event_t event{};
    event.response_type = XCB_UNMAP_NOTIFY;
    event.event = m_root;
    event.window = m_window;
    xcb_send_event(c, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    m_fallback.start();
}

bool WithdrawnRemap::withdrawn() const {
    xcb_connection_t *c = connectionOf(m_connection);
    const xcb_atom_t wmState = m_atoms[WmState];
    const auto state = values(readProperty(c, m_window, wmState, wmState));
    return state.empty() || state.front() == WithdrawnState;
}

void WithdrawnRemap::mapAgain() {
    if (!m_running) return;
    m_running = false;
    m_fallback.stop();
    qApp->removeNativeEventFilter(this);
    xcb_connection_t *c = connectionOf(m_connection);
    const auto &atom = m_atoms;
    std::vector<std::uint32_t> states = m_states;
    if (m_demandsAttention) states.push_back(atom[NetWmStateDemandsAttention]);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, atom[NetWmState], XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    if (m_hasDesktop)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, atom[NetWmDesktop],
                            XCB_ATOM_CARDINAL, 32, 1, &m_desktop);
    // A user time of 0: the window manager shows the window without the focus.
    // Qt keeps the time on a window of its own once the window manager reads it there.
    const auto timeWindow =
        values(readProperty(c, m_window, atom[NetWmUserTimeWindow], XCB_ATOM_WINDOW));
    const std::uint32_t zero = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE,
                        timeWindow.empty() ? m_window : timeWindow.front(), atom[NetWmUserTime],
                        XCB_ATOM_CARDINAL, 32, 1, &zero);
    if (m_place) {
        const std::uint32_t xy[] = {static_cast<std::uint32_t>(m_place->first),
                                    static_cast<std::uint32_t>(m_place->second)};
        xcb_configure_window(c, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, xy);
    }
    xcb_map_window(c, m_window);
    xcb_flush(c);
    if (auto then = std::exchange(m_afterMap, {})) then();
}

void WithdrawnRemap::afterMap(std::function<void()> then) {
    if (m_running)
        m_afterMap = std::move(then);
    else if (then)
        then();
}

bool WithdrawnRemap::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (!m_running || eventType != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    // Let go: the window manager marks the window withdrawn (or drops the mark).
    if (change->window == m_window && change->atom == m_atoms[WmState] && withdrawn()) mapAgain();
    return false;
}

}  // namespace corvana::qt
