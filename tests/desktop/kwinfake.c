// SPDX-License-Identifier: MIT
// Real input on kwin_wayland, through KWin's fake input protocol: the pointer
// moved and clicked, keys pressed, as a mouse and a keyboard would. KWin lets
// only a program whose desktop file names the protocol
// (X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input) use it.
//
//   kwinfake click X Y     a left click at (X, Y) of the screen
//   kwinfake move X Y      the pointer to (X, Y)
//   kwinfake key CODE...   evdev key codes pressed and released (30 "a", 15 Tab)
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

enum { ButtonLeft = 0x110, Released = 0, Pressed = 1 };

static struct org_kde_kwin_fake_input *fake;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener listener = {global, global_remove};

// Room between events, as a hand leaves it: a press and its release in the
// same instant may be taken for nothing.
static void pause_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&t, NULL);
}

static void flush(struct wl_display *display) {
    wl_display_roundtrip(display);
    pause_ms(20);
}

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: kwinfake click X Y | move X Y | key CODE...\n");
        return 2;
    }
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwinfake: cannot connect to the Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, NULL);
    wl_display_roundtrip(display);
    if (!fake) {
        fprintf(stderr, "kwinfake: the compositor offers this program no fake input\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake, "corvana tests", "input for the tests");
    const char *what = argv[1];
    if (strcmp(what, "click") == 0 || strcmp(what, "move") == 0) {
        if (argc != 4) return 2;
        org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_int(atoi(argv[2])),
                                                        wl_fixed_from_int(atoi(argv[3])));
        flush(display);
        if (strcmp(what, "click") == 0) {
            org_kde_kwin_fake_input_button(fake, ButtonLeft, Pressed);
            flush(display);
            org_kde_kwin_fake_input_button(fake, ButtonLeft, Released);
            flush(display);
        }
    } else if (strcmp(what, "key") == 0) {
        for (int i = 2; i < argc; ++i) {
            const uint32_t code = (uint32_t)atoi(argv[i]);
            org_kde_kwin_fake_input_keyboard_key(fake, code, Pressed);
            flush(display);
            org_kde_kwin_fake_input_keyboard_key(fake, code, Released);
            flush(display);
        }
    } else {
        return 2;
    }
    // Every object given back before the end, so that the sanitized run's
    // leak check has nothing of this helper's to report.
    org_kde_kwin_fake_input_destroy(fake);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
