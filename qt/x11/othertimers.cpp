// SPDX-License-Identifier: MIT
#include "othertimers.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace corvana::qt {
namespace {

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t name,
                                         xcb_atom_t type, std::uint32_t length) {
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, length), nullptr));
}

// The class half of WM_CLASS ("instance\0class\0"), which a renamed copy
// of the program still shares.
std::string windowClass(xcb_connection_t *c, xcb_window_t w) {
    const auto reply = property(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    if (!reply) return {};
    const auto *text = static_cast<const char *>(xcb_get_property_value(reply.get()));
    const std::string value(text, std::size_t(xcb_get_property_value_length(reply.get())));
    const std::size_t nul = value.find('\0');
    return nul == std::string::npos ? std::string()
                                    : value.substr(nul + 1, value.find('\0', nul + 1) - nul - 1);
}

// The window's frame on the root, with the window manager's decoration.
bool frameOf(xcb_connection_t *c, xcb_window_t root, xcb_window_t w, xcb_atom_t extentsAtom,
             ScreenRect &frame) {
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    const Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
    if (!geometry || !origin) return false;
    std::uint32_t extents[4] = {0, 0, 0, 0};  // left, right, top, bottom
    if (const auto reply = property(c, w, extentsAtom, XCB_ATOM_CARDINAL, 4);
        reply && xcb_get_property_value_length(reply.get()) == sizeof extents)
        std::memcpy(extents, xcb_get_property_value(reply.get()), sizeof extents);
    frame = {origin->dst_x - int(extents[0]), origin->dst_y - int(extents[2]),
             geometry->width + int(extents[0] + extents[1]),
             geometry->height + int(extents[2] + extents[3])};
    return true;
}

}  // namespace

std::vector<ScreenRect> otherTimerFrames(const QWidget &self) {
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c) return {};
    // Before it is shown the window may not be made yet: Qt names the class
    // after the application (with a capital first letter in some versions).
    const auto own = static_cast<xcb_window_t>(self.internalWinId());
    const QString timerClass = QCoreApplication::applicationName();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    std::vector<xcb_window_t> windows;
    if (const auto list = property(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
        list && list->format == 32 && list->value_len > 0) {
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
        windows.assign(ids, ids + list->value_len);
    } else if (const Reply<xcb_query_tree_reply_t> tree(
                   xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
               tree) {
        // No window manager: the timers are the root's own children.
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }

    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    // X counts device pixels, Qt's geometry logical ones.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    std::vector<ScreenRect> frames;
    for (const xcb_window_t w : windows) {
        ScreenRect f;
        if (w == own ||
            QString::fromStdString(windowClass(c, w)).compare(timerClass, Qt::CaseInsensitive) ||
            !frameOf(c, root, w, extents, f))
            continue;
        frames.push_back({int(f.x / ratio), int(f.y / ratio), int(f.w / ratio), int(f.h / ratio)});
    }
    return frames;
}

}  // namespace corvana::qt
