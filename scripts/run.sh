#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the timer and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" build tone
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target corvana-timer
exec "$root/build/qt/corvana-timer" "$@"
