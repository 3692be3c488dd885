#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the Windows program with mingw-w64 and packs it:
#
#   scripts/build-windows.sh [BUILD_DIR]      (default: build-windows)
#
# Installs what is missing (scripts/packages/windows.txt), then leaves
#   BUILD_DIR/win32/corvana-timer.exe                      the program itself
#   BUILD_DIR/corvana-timer-VERSION-windows-x64.zip        the portable zip
#   BUILD_DIR/corvana-timer-VERSION-windows-x64.msi        the Windows Installer package
# The build makes the .msi (with wixl); cpack makes the zip.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build-windows}

"$root/scripts/deps.sh" windows
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCORVANA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"
(cd "$build" && cpack -G ZIP >/dev/null)
ls -l "$build"/win32/corvana-timer.exe "$build"/corvana-timer-*-windows-x64.{zip,msi}
