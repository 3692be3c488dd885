// SPDX-License-Identifier: MIT
#include "workarea.h"

#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformscreen.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace corvana::qt {

namespace {

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t *c, const std::string &name) {
    const auto cookie =
        xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.c_str());
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

// The 32-bit values of a root property of type CARDINAL; none when it is unset.
std::vector<std::uint32_t> cardinals(xcb_connection_t *c, xcb_window_t root, xcb_atom_t name) {
    if (name == XCB_ATOM_NONE) return {};
    const auto cookie = xcb_get_property(c, 0, root, name, XCB_ATOM_CARDINAL, 0, 1024);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 32) return {};
    const auto *first = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return {first, first + xcb_get_property_value_length(reply.get()) / 4};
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

std::optional<QRect> primaryWorkArea() {
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!x11 || !x11->connection() || !primary || !primary->handle()) return std::nullopt;
    xcb_connection_t *c = x11->connection();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return std::nullopt;
    const xcb_window_t root = screen->root;
    // The window manager's figures are in the X server's pixels.
    const QRect monitor = primary->handle()->geometry();

    const auto current = cardinals(c, root, atom(c, "_NET_CURRENT_DESKTOP"));
    const std::size_t desktop = current.empty() ? 0 : current.front();
    QRect area = onMonitor(
        cardinals(c, root, atom(c, "_GTK_WORKAREAS_D" + std::to_string(desktop))), monitor);
    if (area.isEmpty()) {
        const auto workAreas = cardinals(c, root, atom(c, "_NET_WORKAREA"));
        const QRect all = rectAt(workAreas, desktop);
        area = (all.isEmpty() ? rectAt(workAreas, 0) : all) & monitor;
    }
    if (area.isEmpty()) return std::nullopt;
    return QHighDpi::fromNativePixels(area, primary);
}

}  // namespace corvana::qt
