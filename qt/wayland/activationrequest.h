// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

class QWindow;
struct wl_display;
struct wl_event_queue;
struct xdg_activation_v1;

namespace corvana::qt {

// Asks a Wayland compositor to draw the user to a window, through
// xdg-activation: a token that no input event of the user's vouches for
// (no serial), so a compositor marks the window as wanting attention (sway:
// urgent, KWin: demands attention) instead of handing it the focus. Qt 6.4
// offers neither: QWindow::alert() does nothing on Wayland, and
// requestActivate() vouches with the user's last input, which where it is
// granted takes the keyboard focus from the program the user is in.
//
// Nothing in the protocol withdraws the request: the compositor clears the
// mark when the window gets the focus.
class ActivationRequest {
public:
    // Null unless the application runs on Wayland and the compositor
    // offers xdg-activation.
    static std::unique_ptr<ActivationRequest> create();
    ~ActivationRequest();
    ActivationRequest(const ActivationRequest &) = delete;
    ActivationRequest &operator=(const ActivationRequest &) = delete;

    // Sends the request for `window`'s surface; false when it has none.
    bool request(QWindow &window);

private:
    ActivationRequest(wl_display *display, wl_event_queue *queue, xdg_activation_v1 *activation);

    wl_display *m_display;
    // The requests' answers come on a queue of their own, so Qt's
    // dispatching of its own never hands them to code that does not know them.
    wl_event_queue *m_queue;
    xdg_activation_v1 *m_activation;
};

}  // namespace corvana::qt
