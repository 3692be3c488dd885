// SPDX-License-Identifier: MIT
#include "alarmattention.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "wayland/activationrequest.h"
#include "x11/withdrawnremap.h"
#include "x11/xcbreply.h"

namespace corvana::qt {

namespace {

constexpr xcb_atom_t NoAtom = XCB_ATOM_NONE;
constexpr xcb_window_t NoWindow = XCB_WINDOW_NONE;
constexpr std::uint32_t InputHint = 1u << 0;
constexpr std::uint32_t UrgencyHint = 1u << 8;
constexpr std::uint32_t IconicState = 3;
constexpr std::uint32_t AllDesktops = 0xFFFFFFFFu;
constexpr std::uint32_t StateRemove = 0;
constexpr std::uint32_t StateAdd = 1;
// The request comes from an application, not a pager or the user.
constexpr std::uint32_t FromApplication = 1;

}  // namespace

// The few X11 properties and window manager requests the alarm needs, on
// Qt's own connection.
class X11Window {
public:
    X11Window(xcb_connection_t *connection, xcb_window_t window)
        : m_connection(connection), m_window(window) {
        // All names in one round trip.
        static constexpr const char *Names[] = {
            "WM_STATE",        "_NET_WM_STATE",        "_NET_WM_STATE_DEMANDS_ATTENTION",
            "_NET_WM_DESKTOP", "_NET_CURRENT_DESKTOP", "WM_PROTOCOLS",
            "WM_TAKE_FOCUS",   "_NET_WM_STATE_STICKY"};
        static_assert(std::size(Names) == AtomCount, "a name for every atom");
        std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
        for (std::size_t i = 0; i < AtomCount; ++i)
            cookies[i] = xcb_intern_atom(
                m_connection, 0, static_cast<std::uint16_t>(std::strlen(Names[i])), Names[i]);
        const auto tree = xcb_query_tree(m_connection, m_window);
        for (std::size_t i = 0; i < AtomCount; ++i) {
            Reply<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(m_connection, cookies[i], nullptr));
            m_atoms[i] = reply ? reply->atom : NoAtom;
        }
        Reply<xcb_query_tree_reply_t> treeReply(xcb_query_tree_reply(m_connection, tree, nullptr));
        m_root = treeReply ? treeReply->root : NoWindow;
    }

    // The properties the window manager writes as it acts on the alarm's requests.
    bool isStateProperty(xcb_atom_t atom) const {
        return atom == m_atoms[WmState] || atom == m_atoms[NetWmState] ||
               atom == m_atoms[NetWmDesktop];
    }
    xcb_window_t window() const { return m_window; }
    xcb_connection_t *connection() const { return m_connection; }

    bool iconic() const {
        return cardinal(m_window, m_atoms[WmState], m_atoms[WmState]) == IconicState;
    }

    bool demandsAttention() const {
        if (m_atoms[NetWmState] == XCB_ATOM_NONE) return false;
        const auto cookie =
            xcb_get_property(m_connection, 0, m_window, m_atoms[NetWmState], XCB_ATOM_ATOM, 0, 64);
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr));
        if (!reply || reply->format != 32) return false;
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        const auto n = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4;
        return std::find(atoms, atoms + n, m_atoms[NetWmStateDemandsAttention]) != atoms + n;
    }

    std::uint32_t desktop() const {
        return cardinal(m_window, m_atoms[NetWmDesktop], XCB_ATOM_CARDINAL);
    }
    std::uint32_t currentDesktop() const {
        return cardinal(m_root, m_atoms[NetCurrentDesktop], XCB_ATOM_CARDINAL);
    }

    // Asks the window manager to move the window to a workspace, or to all.
    void moveToDesktop(std::uint32_t desktop) {
        clientMessage(m_atoms[NetWmDesktop], {desktop, FromApplication, 0, 0, 0});
    }

    // Off every workspace: some window managers (awesome) keep a window on
    // every one when it is moved to one, until it is asked to leave this state.
    void unstick() {
        clientMessage(m_atoms[NetWmState],
                      {StateRemove, m_atoms[NetWmStateSticky], 0, FromApplication, 0});
    }

    void setDemandsAttention(bool on) {
        clientMessage(m_atoms[NetWmState],
                      {on ? StateAdd : StateRemove, m_atoms[NetWmStateDemandsAttention], 0,
                       FromApplication, 0});
    }

    // Sets or clears flags in WM_HINTS; input says whether the window takes
    // the focus. Read back first: Qt keeps its own fields there.
    void setHints(bool urgent, bool input) {
        std::array<std::uint32_t, 9> hints{};
        const auto cookie = xcb_get_property(m_connection, 0, m_window, XCB_ATOM_WM_HINTS,
                                             XCB_ATOM_WM_HINTS, 0, hints.size());
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr));
        if (reply && reply->format == 32) {
            const auto n =
                std::min<std::size_t>(xcb_get_property_value_length(reply.get()) / 4, hints.size());
            std::memcpy(hints.data(), xcb_get_property_value(reply.get()), n * 4);
        }
        hints[0] = (hints[0] & ~UrgencyHint) | InputHint | (urgent ? UrgencyHint : 0);
        hints[1] = input ? 1 : 0;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_HINTS,
                            XCB_ATOM_WM_HINTS, 32, hints.size(), hints.data());
        offerTakeFocus(input);
    }

    // Mapping an iconic window asks the window manager to show it again.
    void map() { xcb_map_window(m_connection, m_window); }

    void flush() { xcb_flush(m_connection); }

private:
    enum Atom {
        WmState,
        NetWmState,
        NetWmStateDemandsAttention,
        NetWmDesktop,
        NetCurrentDesktop,
        WmProtocols,
        WmTakeFocus,
        NetWmStateSticky,
        AtomCount
    };

    // A window that refuses the focus offers no WM_TAKE_FOCUS either: a window
    // manager may focus one that knows it whatever its input hint says
    // (awesome, when the window shows again under the pointer and its
    // focus follows the mouse).
    void offerTakeFocus(bool offer) {
        if (offer != m_takeFocusWithdrawn || m_atoms[WmProtocols] == NoAtom) return;
        const auto cookie =
            xcb_get_property(m_connection, 0, m_window, m_atoms[WmProtocols], XCB_ATOM_ATOM, 0, 32);
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr));
        if (!reply || reply->format != 32) return;
        const auto *first = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        std::vector<xcb_atom_t> protocols(first,
                                          first + xcb_get_property_value_length(reply.get()) / 4);
        const auto takeFocus = std::find(protocols.begin(), protocols.end(), m_atoms[WmTakeFocus]);
        if (offer) {
            if (takeFocus == protocols.end()) protocols.push_back(m_atoms[WmTakeFocus]);
            m_takeFocusWithdrawn = false;
        } else {
            if (takeFocus == protocols.end()) return;
            protocols.erase(takeFocus);
            m_takeFocusWithdrawn = true;
        }
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_atoms[WmProtocols],
                            XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(protocols.size()),
                            protocols.data());
    }

    // The first 32-bit value of a property, or AllDesktops when there is none.
    std::uint32_t cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
        if (property == XCB_ATOM_NONE || window == XCB_WINDOW_NONE) return AllDesktops;
        const auto cookie = xcb_get_property(m_connection, 0, window, property, type, 0, 1);
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return AllDesktops;
        return *static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    }

    void clientMessage(xcb_atom_t type, std::array<std::uint32_t, 5> data) {
        if (type == XCB_ATOM_NONE || m_root == XCB_WINDOW_NONE) return;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_window;
        event.type = type;
        std::memcpy(event.data.data32, data.data(), sizeof(event.data.data32));
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_window;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    std::array<xcb_atom_t, AtomCount> m_atoms{};
    // WM_TAKE_FOCUS taken out of WM_PROTOCOLS while the window refuses the focus.
    bool m_takeFocusWithdrawn = false;
};

namespace {

// How long the window refuses the focus at most once the window manager has
// begun to act on the requests, should it never report that it has acted on
// all of them (shown again, on every workspace, demanding attention).
constexpr int InputFallbackMs = 2000;
// How long the window's state must stay still, once the window manager has
// acted on every request, before the window takes the focus again: room for
// a window manager that settles the focus a moment after its last change.
constexpr int InputSettleMs = 150;
// How long a window manager that has acted on every request may leave the
// window minimised before it is taken to ignore the map request (mutter):
// those that honour it (metacity, marco) show the window within milliseconds.
constexpr int StillIconicMs = 300;

}  // namespace

AlarmAttention::AlarmAttention(QWidget &window) : QObject(&window), m_window(window) {
    m_inputFallback.setSingleShot(true);
    m_inputFallback.setInterval(InputFallbackMs);
    connect(&m_inputFallback, &QTimer::timeout, this, &AlarmAttention::restoreInput);
    m_inputSettle.setSingleShot(true);
    m_inputSettle.setInterval(InputSettleMs);
    connect(&m_inputSettle, &QTimer::timeout, this, &AlarmAttention::restoreInput);
    m_stillIconic.setSingleShot(true);
    m_stillIconic.setInterval(StillIconicMs);
    connect(&m_stillIconic, &QTimer::timeout, this, &AlarmAttention::remapIfStillIconic);
}

AlarmAttention::~AlarmAttention() {
    if (qApp) qApp->removeNativeEventFilter(this);
}

void AlarmAttention::setAlarm(bool on) {
    if (on == m_on) return;
    m_on = on;
    if (!m_x11) {
        const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 && x11->connection()) {
            m_x11 = std::make_unique<X11Window>(x11->connection(),
                                                static_cast<xcb_window_t>(m_window.winId()));
            qApp->installNativeEventFilter(this);
        }
    }
    if (m_x11) {
        if (on) {
            // Every workspace first, for a window on another one: a window
            // manager shows a minimised window again only on the workspace
            // the user is on. One already there stays where it is: KWin and
            // mutter make a window just put on a workspace the next in line
            // for the focus, which a notification's popup or banner then
            // hands it as it closes after a click on Stop.
            const std::uint32_t desktop = m_x11->desktop();
            const std::uint32_t current = m_x11->currentDesktop();
            // A window manager that tells no workspace in view (mutter
            // through XWayland, until the user changes workspace) has the
            // window where the user can see it.
            m_madeSticky = desktop != AllDesktops && current != AllDesktops && desktop != current;
            // Some window managers (openbox) give the focus to a window they
            // show again; one that refuses the focus is shown without it.
            // KWin leaves a window that refuses it out of the line for the
            // focus as it moves it, where a click on it puts it back. Refused
            // before the requests, which the window manager handles in order.
            m_mapped = m_x11->iconic();
            m_inputWithheld = m_mapped || m_madeSticky;
            m_x11->setHints(true, !m_inputWithheld);
            if (m_madeSticky) {
                // Some (fluxbox) leave a window they put on every workspace
                // hidden until the user changes workspace; all show one moved
                // to the workspace in view.
                if (current != AllDesktops) m_x11->moveToDesktop(current);
                m_x11->moveToDesktop(AllDesktops);
            }
            if (m_mapped) m_x11->map();
            // Last, after the map: a window manager handles the requests in
            // the order they were made, so once it reports the window
            // demanding attention it has acted on all of them.
            m_x11->setDemandsAttention(true);
        } else {
            m_inputSettle.stop();
            m_stillIconic.stop();
            // Mapped again all the same, only no longer asking for attention.
            if (m_remap) m_remap->setDemandsAttention(false);
            // Back on one workspace, the one the user acknowledged it on,
            // refusing the focus until the window manager has moved it: out
            // of the line for the focus the popup clicked hands on.
            m_inputWithheld = m_madeSticky;
            m_x11->setHints(false, !m_inputWithheld);
            m_x11->setDemandsAttention(false);
            if (m_madeSticky) {
                m_x11->moveToDesktop(m_x11->currentDesktop());
                // After the move, so that the window is never off the one in view.
                m_x11->unstick();
                m_inputFallback.start();
            } else {
                m_inputFallback.stop();
            }
            m_madeSticky = false;
        }
        m_x11->flush();
        return;
    }
    if (!on) return;
    if (m_window.isMinimized()) {
        m_window.setAttribute(Qt::WA_ShowWithoutActivating);
        m_window.showNormal();
    }
    // Qt's alert does nothing on Wayland: the compositor is asked directly.
    if (!m_waylandChecked) {
        m_waylandChecked = true;
        m_wayland = ActivationRequest::create();
    }
    if (m_wayland && m_window.windowHandle()) m_wayland->request(*m_window.windowHandle());
    QApplication::alert(&m_window);
}

void AlarmAttention::remapIfStillIconic() {
    if (!m_on || !m_inputWithheld || !m_x11 || !m_x11->iconic()) return;
    if (!m_remap)
        m_remap = std::make_unique<WithdrawnRemap>(m_x11->connection(), m_x11->window(), this);
    if (m_remap->running()) return;
    m_remap->start();
    // The window refuses the focus until it is mapped anew and settled.
    m_inputFallback.start();
}

void AlarmAttention::userAsked(const std::function<void()> &bring) {
    // Nothing the window manager does from now on may take the focus back:
    // the timers that would have given it back later are done with.
    m_stillIconic.stop();
    restoreInput();
    // Withdrawn, the window cannot be activated: the request waits for the map.
    if (m_remap && m_remap->running())
        m_remap->afterMap(bring);
    else
        bring();
}

void AlarmAttention::restoreInput() {
    if (!m_inputWithheld || !m_x11) return;
    m_inputWithheld = false;
    m_inputFallback.stop();
    m_inputSettle.stop();
    m_x11->setHints(m_on, true);
    m_x11->flush();
}

bool AlarmAttention::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (!m_inputWithheld || !m_x11 || eventType != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (property->window != m_x11->window() || !m_x11->isStateProperty(property->atom))
        return false;
    // Counted from the window manager's first answer, not from the requests:
    // a busy window manager may take seconds to come to them, and the window
    // must still refuse the focus when it does.
    if (!m_inputFallback.isActive()) m_inputFallback.start();
    // Shown again is not enough: fluxbox reports the window shown before it
    // puts it on every workspace and settles the focus, and would focus a
    // window that takes the focus by then. The window takes it once the
    // window manager has acted on every request and its state has stayed
    // still for a moment; any change starts that moment again.
    const bool iconic = m_x11->iconic();
    // Demanding attention tells that a window shown again is done with; one
    // in view may never be marked (mutter marks only what the user cannot
    // see), and one moved between workspaces is done with once there. After
    // the alarm, moved back to one workspace is all there is to wait for.
    const bool acted = m_on ? (!m_madeSticky || m_x11->desktop() == AllDesktops) &&
                                  (!m_mapped || m_x11->demandsAttention())
                            : m_x11->desktop() != AllDesktops;
    if (acted && !iconic)
        m_inputSettle.start();
    else
        m_inputSettle.stop();
    if (!m_on) return false;
    // Done with the requests yet minimised: the map request may have been
    // ignored, which the window tells by waiting a moment longer.
    if (!acted || !iconic)
        m_stillIconic.stop();
    else if (!m_stillIconic.isActive() && !(m_remap && m_remap->running()))
        m_stillIconic.start();
    return false;
}

}  // namespace corvana::qt
