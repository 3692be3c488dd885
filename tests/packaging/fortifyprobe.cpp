// SPDX-License-Identifier: MIT
// Built with the program's flags. Unlike the program, which gets its buffer
// copies from inline library code the fortified headers cannot see, this makes
// one call they must turn into its checked form, so its binary shows whether
// _FORTIFY_SOURCE reached the compiler.
#include <cstdio>

int main(int argc, char *argv[]) {
    char line[32];
    std::snprintf(line, sizeof line, "%d %s", argc, argv[0]);
    return std::puts(line) < 0 ? 1 : 0;
}
