// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>
#include <array>
#include <cstdint>
#include <functional>

class QWidget;

namespace corvana::qt {

// Tells when the window manager moves the window into or out of the
// always-on-top layer (_NET_WM_STATE_ABOVE), whoever asked it to: the window
// menu's Keep Above, another program (wmctrl), or the window itself. It acts
// only on X11.
//
// Only a change of the window manager's own record counts, not a record that
// differs from what the window asked: a request not yet answered, or one the
// window manager refuses, is not taken back. A withdrawn window has no record
// (the window manager drops it, and the window writes it again before it
// maps), so nothing is told until it is managed again.
class TopLayerWatch : public QAbstractNativeEventFilter {
public:
    TopLayerWatch(QWidget &window, std::function<void(bool onTop)> changed);
    ~TopLayerWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void takeAtoms();
    void read();

    QWidget &m_window;
    std::function<void(bool)> m_changed;
    void *m_connection = nullptr;
    // Sequence numbers of the atoms' requests; 0 once taken.
    std::array<unsigned, 3> m_atomRequests{};
    std::uint32_t m_wmState = 0;
    std::uint32_t m_netWmState = 0;
    std::uint32_t m_above = 0;
    // The layer as the window manager last recorded it; every window starts
    // in the normal one.
    bool m_onTop = false;
};

}  // namespace corvana::qt
