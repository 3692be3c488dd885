// SPDX-License-Identifier: MIT
#include "keyrepeat.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
// xkb.h names a struct member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <utility>

namespace corvana::qt {

namespace {

xcb_connection_t *connectionOf(void *connection) {
    return static_cast<xcb_connection_t *>(connection);
}

// Whether an event stamped with `eventSequence` (its low 16 bits) came after
// the server handled request `request`.
bool handled(unsigned eventSequence, unsigned request) {
    return static_cast<std::int16_t>(eventSequence - static_cast<std::uint16_t>(request)) >= 0;
}

}  // namespace

X11KeyRepeat::X11KeyRepeat() {
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    // Qt asked for the extension when it connected: this answer is cached.
    const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!xkb || !xkb->present) return;
    m_connection = connection;
    const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    const auto cookie =
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0);
    xcb_discard_reply(connection, cookie.sequence);
    qGuiApp->installNativeEventFilter(this);
}

X11KeyRepeat::~X11KeyRepeat() {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    if (m_keymapRequest) xcb_discard_reply(connectionOf(m_connection), m_keymapRequest);
    for (const auto &[window, events] : m_windowEvents)
        if (events.request) xcb_discard_reply(connectionOf(m_connection), events.request);
}

bool X11KeyRepeat::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7f) {
        case XCB_KEYMAP_NOTIFY: {
            // The keys down at the focus change that came just before it.
            const auto *keymap = reinterpret_cast<const xcb_keymap_notify_event_t *>(event);
            if (!m_focusChanged) return false;
            m_focusChanged = false;
            if (m_keymapRequest) xcb_discard_reply(connectionOf(m_connection), m_keymapRequest);
            m_keymapRequest = 0;
            m_heldOver.reset();
            for (unsigned code = 8; code < m_heldOver.size(); ++code)
                if ((keymap->keys[code / 8 - 1] >> (code % 8)) & 1) m_heldOver.set(code);
            keysDown(m_heldOver);
            return false;
        }
        case XCB_FOCUS_OUT: {
            // Qt sets the window's events anew when its flags change; the
            // next focus change must come with the keys that are down.
            const auto *focus = reinterpret_cast<const xcb_focus_out_event_t *>(event);
            selectKeymap(focus->event);
            m_focusChanged = false;
            return false;
        }
        case XCB_FOCUS_IN: {
            const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(event);
            if (focus->detail == XCB_NOTIFY_DETAIL_POINTER) return false;
            m_focusChanged = true;
            selectKeymap(focus->event);
            xcb_connection_t *connection = connectionOf(m_connection);
            if (m_keymapRequest) xcb_discard_reply(connection, m_keymapRequest);
            m_keymapRequest = xcb_query_keymap(connection).sequence;
            // Sent at once: the sooner the server answers, the fewer key
            // events come before its answer.
            xcb_flush(connection);
            m_pressedSinceFocus.reset();
            return false;
        }
        case XCB_KEY_PRESS: {
            const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
            if (m_keymapRequest) takeKeymap(key->sequence);
            if (m_keymapRequest) m_pressedSinceFocus.set(key->detail);
            if (m_heldOver.test(key->detail)) return true;
            m_down.set(key->detail);
            return false;
        }
        case XCB_KEY_RELEASE: {
            const auto *key = reinterpret_cast<const xcb_key_release_event_t *>(event);
            if (m_keymapRequest) takeKeymap(key->sequence);
            // The release itself goes on: the key gate lets no release
            // through whose press it did not see, and must know the key is up.
            m_heldOver.reset(key->detail);
            m_down.reset(key->detail);
            return false;
        }
        default:
            return false;
    }
}

void X11KeyRepeat::selectKeymap(std::uint32_t window) {
    xcb_connection_t *connection = connectionOf(m_connection);
    auto &events = m_windowEvents[window];
    if (!events.known) {
        // Asked at the first focus change and read at the next one, when
        // the answer has long been there.
        if (!events.request) {
            events.request = xcb_get_window_attributes(connection, window).sequence;
            return;
        }
        xcb_get_window_attributes_reply_t *reply =
            xcb_get_window_attributes_reply(connection, {events.request}, nullptr);
        events.request = 0;
        if (!reply) return;
        events.known = true;
        events.mask = reply->your_event_mask;
        std::free(reply);
    }
    const std::uint32_t mask = events.mask | XCB_EVENT_MASK_KEYMAP_STATE;
    // A box's window may be gone by the time its loss of the focus is read:
    // the failure then says nothing.
    const auto cookie =
        xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_discard_reply(connection, cookie.sequence);
}

void X11KeyRepeat::takeKeymap(unsigned eventSequence) {
    // An event from before the server handled the question came before its
    // answer, which is not there yet; after it, the answer is already here.
    if (!handled(eventSequence, m_keymapRequest)) return;
    xcb_connection_t *connection = connectionOf(m_connection);
    xcb_query_keymap_reply_t *reply =
        xcb_query_keymap_reply(connection, {m_keymapRequest}, nullptr);
    m_keymapRequest = 0;
    if (!reply) return;
    m_heldOver.reset();
    std::bitset<256> down;
    for (unsigned code = 0; code < m_heldOver.size(); ++code) {
        if (!((reply->keys[code / 8] >> (code % 8)) & 1)) continue;
        down.set(code);
        // A key pressed here since the focus came is the window's own.
        if (!m_pressedSinceFocus.test(code)) m_heldOver.set(code);
    }
    std::free(reply);
    // A key pressed since the question was answered is down, whatever the answer says.
    keysDown(down | m_pressedSinceFocus);
}

void X11KeyRepeat::onLetGoElsewhere(std::function<void(std::uint32_t)> letGo) {
    m_letGo = std::move(letGo);
}

void X11KeyRepeat::keysDown(const std::bitset<256> &down) {
    const std::bitset<256> gone = m_down & ~down;
    m_down &= down;
    if (!m_letGo || gone.none()) return;
    for (unsigned code = 0; code < gone.size(); ++code)
        if (gone.test(code)) m_letGo(code);
}

}  // namespace corvana::qt
