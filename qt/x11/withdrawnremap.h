// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace corvana::qt {

// Shows again a minimised window that the window manager keeps mapped
// (mutter), without handing it the focus.
//
// Such a window manager ignores a map request for a minimised window, and
// shows one again only on an activation request, which focuses it too. A
// window withdrawn and mapped again is managed anew: shown where it was and,
// with a user time of 0, not focused. The window manager forgets a withdrawn
// window's state (on top, on every workspace) and workspace, so they are
// written back on the window before it maps. The same clears a state the
// window manager offers no way out of (awesome's maximised).
class WithdrawnRemap : public QObject, public QAbstractNativeEventFilter {
public:
    // connection and window: Qt's own (an xcb_connection_t and an xcb_window_t).
    WithdrawnRemap(void *connection, std::uint32_t window, QObject *parent);
    ~WithdrawnRemap() override;

    // Withdraws the window; it maps again once the window manager has let it
    // go, at place (root coordinates of its client area) or where it is now.
    void start(std::optional<std::pair<std::int32_t, std::int32_t>> place = {});
    // Whether the window maps again asking for attention (the alarm may end meanwhile).
    void setDemandsAttention(bool on) { m_demandsAttention = on; }
    bool running() const { return m_running; }
    // Runs then once the window is mapped again, or now if it is not withdrawn.
    void afterMap(std::function<void()> then);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void mapAgain();
    bool withdrawn() const;

    void *m_connection;
    std::uint32_t m_window;
    std::uint32_t m_root = 0;
    std::vector<std::uint32_t> m_atoms;
    bool m_running = false;
    bool m_demandsAttention = false;
    // What the window manager had set, to be set again: place, states and workspace.
    std::vector<std::uint32_t> m_states;
    std::optional<std::pair<std::int32_t, std::int32_t>> m_place;
    bool m_hasDesktop = false;
    std::uint32_t m_desktop = 0;
    // Maps the window again should the window manager never report it let go:
    // the window is never left unmapped.
    QTimer m_fallback;
    std::function<void()> m_afterMap;
};

}  // namespace corvana::qt
