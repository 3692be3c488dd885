#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the timer and starts it.
#
# Only what building and running the program needs: no sound server (the timer
# plays through whichever one the desktop has, or rings the bell), nothing the
# tests need, and the tests left out of the build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" build
# A build tree configured before keeps its own choice (scripts/test.sh turns
# the tests on in it).
tests=()
[[ -f "$root/build/CMakeCache.txt" ]] || tests=(-DCORVANA_BUILD_TESTS=OFF)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${tests[@]}" \
    >/dev/null
cmake --build "$root/build" --target corvana-timer
exec "$root/build/qt/corvana-timer" "$@"
