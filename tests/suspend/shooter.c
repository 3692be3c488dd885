// SPDX-License-Identifier: MIT
// Pictures a window's pixels many times a second inside the emulated
// machine, each picture stamped with CLOCK_BOOTTIME before and after, so the
// host can tell what the display showed when. One X connection for all the
// pictures: a process per picture is too slow in an emulated machine to
// catch every second of a countdown.
//
//   shooter WINDOW PREFIX SECONDS [above]
//
// Pictures WINDOW for SECONDS of boot time, or (with "above") until the
// window manager puts it on top. Writes PREFIX.shots, one line per picture:
// "N BEFORE AFTER FILE", and the pixels to PREFIX.pic.FILE, a new file only
// when they differ from the picture before.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double boot_seconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static int is_above(Display *display, Window window, Atom state, Atom above) {
    Atom type;
    int format;
    unsigned long count, left;
    unsigned char *data = NULL;
    int found = 0;
    if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &left, &data) == Success &&
        data) {
        const Atom *atoms = (const Atom *)data;
        for (unsigned long i = 0; i < count; ++i) found |= atoms[i] == above;
        XFree(data);
    }
    return found;
}

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: shooter WINDOW PREFIX SECONDS [above]\n");
        return 2;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const char *prefix = argv[2];
    const double until = boot_seconds() + atof(argv[3]);
    const int until_above = argc > 4 && strcmp(argv[4], "above") == 0;

    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "shooter: cannot open the display\n");
        return 1;
    }
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;

    char path[4096];
    snprintf(path, sizeof path, "%s.shots", prefix);
    FILE *log = fopen(path, "w");
    if (!log) return 1;
    setvbuf(log, NULL, _IOLBF, 0);

    char *last = NULL;
    size_t last_size = 0;
    int files = 0;
    for (int n = 1; boot_seconds() < until; ++n) {
        if (until_above && is_above(display, window, state, above)) break;
        const double before = boot_seconds();
        XImage *image = XGetImage(display, window, 0, 0, (unsigned)attributes.width,
                                  (unsigned)attributes.height, AllPlanes, ZPixmap);
        const double after = boot_seconds();
        if (!image) break;
        const size_t size = (size_t)image->bytes_per_line * (size_t)image->height;
        if (!last || size != last_size || memcmp(last, image->data, size) != 0) {
            ++files;
            snprintf(path, sizeof path, "%s.pic.%d", prefix, files);
            FILE *out = fopen(path, "wb");
            if (!out) return 1;
            // A small header, so the host can show a picture that is wrong.
            fprintf(out, "%d %d %d %d\n", image->width, image->height, image->bytes_per_line,
                    image->bits_per_pixel);
            fwrite(image->data, 1, size, out);
            fclose(out);
            free(last);
            last = malloc(size);
            memcpy(last, image->data, size);
            last_size = size;
        }
        fprintf(log, "%d %.6f %.6f %d\n", n, before, after, files);
        XDestroyImage(image);
        const struct timespec pause = {0, 40 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    fclose(log);
    XCloseDisplay(display);
    return 0;
}
