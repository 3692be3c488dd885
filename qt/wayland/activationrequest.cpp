// SPDX-License-Identifier: MIT
#include "activationrequest.h"

#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstring>
#include <string>

#include "xdg-activation-v1-client-protocol.h"

namespace corvana::qt {
namespace {

constexpr char AppId[] = "org.corvana.Timer";

// Runs once for each global the compositor announces, inside create()'s round trip; data points at
// the local variable there, which stays null if the interface is never announced.
void onGlobal(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
              std::uint32_t) {
    if (std::strcmp(interface, xdg_activation_v1_interface.name) != 0) return;
    *static_cast<xdg_activation_v1 **>(data) = static_cast<xdg_activation_v1 *>(
        wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

// Removals need no action, since the registry is destroyed before create() returns, but libwayland
// needs a handler for each event it delivers.
void onGlobalRemove(void *, wl_registry *, std::uint32_t) {}

const wl_registry_listener RegistryListener = {onGlobal, onGlobalRemove};

// The token text belongs to the event and lasts only for this call, so it is copied into
// request()'s string.
void onToken(void *data, xdg_activation_token_v1 *, const char *token) {
    *static_cast<std::string *>(data) = token;
}

const xdg_activation_token_v1_listener TokenListener = {onToken};

}  // namespace

std::unique_ptr<ActivationRequest> ActivationRequest::create() {
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) return {};
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *display =
        native ? static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"))
               : nullptr;
    if (!display) return {};
    wl_event_queue *queue = wl_display_create_queue(display);
    // The registry is asked for through a wrapper on the private queue, so
    // its events come there from the start.
    auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    // A new proxy takes the queue of the one it is made from, so the registry, the activation
    // object bound through it and each later token all answer on this queue.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), queue);
    wl_registry *registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    xdg_activation_v1 *activation = nullptr;
    wl_registry_add_listener(registry, &RegistryListener, &activation);
    // Sends the registry request and waits until the compositor has handled it, so onGlobal has
    // seen the globals before activation is tested.
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    if (!activation) {
        // The registry is already destroyed here: a queue must outlive the proxies attached to it.
        wl_event_queue_destroy(queue);
        return {};
    }
    return std::unique_ptr<ActivationRequest>(new ActivationRequest(display, queue, activation));
}

ActivationRequest::ActivationRequest(wl_display *display, wl_event_queue *queue,
                                     xdg_activation_v1 *activation)
    : m_display(display), m_queue(queue), m_activation(activation) {}

ActivationRequest::~ActivationRequest() {
    // The activation object goes before its queue. Destroying it only buffers a message, hence the
    // flush. The display is Qt's own connection and stays open.
    xdg_activation_v1_destroy(m_activation);
    wl_display_flush(m_display);
    wl_event_queue_destroy(m_queue);
}

bool ActivationRequest::request(QWindow &window) {
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *surface = static_cast<wl_surface *>(native->nativeResourceForWindow("surface", &window));
    if (!surface) return false;
    xdg_activation_token_v1 *token = xdg_activation_v1_get_activation_token(m_activation);
    // The listener writes here during the round trips, so it must live until the token is
    // destroyed.
    std::string name;
    xdg_activation_token_v1_add_listener(token, &TokenListener, &name);
    xdg_activation_token_v1_set_app_id(token, AppId);
    xdg_activation_token_v1_set_surface(token, surface);
    // The app id and the surface describe the token being asked for, so they have to be set before
    // the commit.
    xdg_activation_token_v1_commit(token);
    // The compositor answers a commit at once; a few round trips at most.
    for (int i = 0; i < 3 && name.empty(); ++i)
        if (wl_display_roundtrip_queue(m_display, m_queue) < 0) break;
    xdg_activation_token_v1_destroy(token);
    // Still empty when a round trip failed or three of them brought no token; nothing has been
    // activated then.
    if (name.empty()) return false;
    xdg_activation_v1_activate(m_activation, name.c_str(), surface);
    // The activation is only buffered until flushed. True means it was sent, since the protocol
    // has no answer telling what the compositor did with it.
    wl_display_flush(m_display);
    return true;
}

}  // namespace corvana::qt
