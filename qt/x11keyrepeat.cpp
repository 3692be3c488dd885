// SPDX-License-Identifier: MIT
#include "x11keyrepeat.h"

#include <QGuiApplication>

#if defined(CORVANA_HAVE_XCB)
#include <xcb/xcb.h>
// xkb.h names a struct member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#endif

namespace corvana {

void useDetectableAutoRepeat() {
#if defined(CORVANA_HAVE_XCB)
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    // Qt asked for the extension when it connected: this answer is cached.
    const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!xkb || !xkb->present) return;
    const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    const auto cookie =
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0);
    xcb_discard_reply(connection, cookie.sequence);
#endif
}

}  // namespace corvana
