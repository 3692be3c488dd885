// SPDX-License-Identifier: MIT
// Stamps events inside the emulated machine with the clock that counts the
// sleep and the one that stops during it, so that the host can judge the
// log afterwards. Linked statically: the machine's root needs nothing for it.
//
//   clocks             prints "BOOTTIME MONOTONIC" in seconds
//   clocks WORDS...    the same, followed by the words
//   clocks -ms         prints CLOCK_BOOTTIME in whole milliseconds, for the shell
//   clocks -stamp      copies standard input, each line led by both clocks as
//                      read when the line arrived
#include <stdio.h>
#include <string.h>
#include <time.h>

static double seconds(clockid_t id) {
    struct timespec ts;
    clock_gettime(id, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static void stamp(void) {
    // Read together, boot time first, so the pair describes one instant.
    const double boot = seconds(CLOCK_BOOTTIME);
    const double mono = seconds(CLOCK_MONOTONIC);
    printf("%.6f %.6f", boot, mono);
}

int main(int argc, char **argv) {
    if (argc == 2 && strcmp(argv[1], "-ms") == 0) {
        struct timespec ts;
        clock_gettime(CLOCK_BOOTTIME, &ts);
        printf("%lld\n", (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "-stamp") == 0) {
        char line[4096];
        setvbuf(stdout, NULL, _IOLBF, 0);
        while (fgets(line, sizeof line, stdin)) {
            stamp();
            printf(" %s", line);
            if (!strchr(line, '\n')) putchar('\n');
        }
        return 0;
    }
    stamp();
    for (int i = 1; i < argc; ++i) printf(" %s", argv[i]);
    putchar('\n');
    return 0;
}
