// SPDX-License-Identifier: MIT
#include "othertimers.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "xcbreply.h"

namespace corvana::qt {
namespace {

// Each step's requests go out together and their answers are taken after,
// so that a desktop of many windows costs a few round trips to the X server,
// not a few for each window.

Reply<xcb_get_property_reply_t> take(xcb_connection_t *c, xcb_get_property_cookie_t cookie) {
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr));
}

// The class half of WM_CLASS ("instance\0class\0"), which a renamed copy
// of the program still shares.
std::string windowClass(const xcb_get_property_reply_t *reply) {
    if (!reply) return {};
    const auto *text = static_cast<const char *>(xcb_get_property_value(reply));
    const std::string value(text, std::size_t(xcb_get_property_value_length(reply)));
    const std::size_t nul = value.find('\0');
    return nul == std::string::npos ? std::string()
                                    : value.substr(nul + 1, value.find('\0', nul + 1) - nul - 1);
}

// What a window's frame on the root is made of, asked for together.
struct FrameQuestions {
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t extents;
};

FrameQuestions askFrame(xcb_connection_t *c, xcb_window_t root, xcb_window_t w,
                        xcb_atom_t extentsAtom) {
    return {xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, root, 0, 0),
            xcb_get_property(c, 0, w, extentsAtom, XCB_ATOM_CARDINAL, 0, 4)};
}

// The window's frame on the root, with the window manager's decoration.
bool frameOf(xcb_connection_t *c, const FrameQuestions &asked, ScreenRect &frame) {
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, asked.geometry, nullptr));
    const Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, asked.origin, nullptr));
    const auto reply = take(c, asked.extents);
    if (!geometry || !origin) return false;
    std::uint32_t extents[4] = {0, 0, 0, 0};  // left, right, top, bottom
    if (reply && xcb_get_property_value_length(reply.get()) == sizeof extents)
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

    static constexpr const char *Names[] = {"_NET_CLIENT_LIST", "_NET_FRAME_EXTENTS"};
    xcb_intern_atom_cookie_t names[std::size(Names)];
    for (std::size_t i = 0; i < std::size(Names); ++i)
        names[i] =
            xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(Names[i])), Names[i]);
    xcb_atom_t atoms[std::size(Names)];
    for (std::size_t i = 0; i < std::size(Names); ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, names[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    const xcb_atom_t extents = atoms[1];

    std::vector<xcb_window_t> windows;
    if (const auto list = take(c, xcb_get_property(c, 0, root, atoms[0], XCB_ATOM_WINDOW, 0, 4096));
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
    std::erase(windows, own);

    std::vector<xcb_get_property_cookie_t> classes;
    for (const xcb_window_t w : windows)
        classes.push_back(xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
    std::vector<xcb_window_t> timers;
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (!QString::fromStdString(windowClass(take(c, classes[i]).get()))
                 .compare(timerClass, Qt::CaseInsensitive))
            timers.push_back(windows[i]);

    std::vector<FrameQuestions> asked;
    for (const xcb_window_t w : timers) asked.push_back(askFrame(c, root, w, extents));
    // X counts device pixels, Qt's geometry logical ones.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    std::vector<ScreenRect> frames;
    for (const FrameQuestions &questions : asked) {
        ScreenRect f;
        if (!frameOf(c, questions, f)) continue;
        frames.push_back({int(f.x / ratio), int(f.y / ratio), int(f.w / ratio), int(f.h / ratio)});
    }
    return frames;
}

}  // namespace corvana::qt
