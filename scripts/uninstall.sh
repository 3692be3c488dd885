#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Removes what `cmake --install BUILD_DIR` put in place, as listed in
# BUILD_DIR/install_manifest.txt, and the program's own folders
# (share/doc/corvana-timer/) once they are empty:
#
#   scripts/uninstall.sh [BUILD_DIR]      (default: build; run it as whoever installed)
#
# DESTDIR, as given to cmake --install, finds a staged install.
#
# Shared folders (bin/, share/applications/, the icon theme's) stay, as dpkg
# leaves them, even when nothing else is in them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
manifest=$build/install_manifest.txt
[[ -f "$manifest" ]] || {
    echo "uninstall.sh: no $manifest: nothing was installed from $build" >&2
    exit 1
}

own=corvana-timer
removed=0
declare -A folders=()
# CMake ends the list without a newline.
while IFS= read -r file || [[ -n "$file" ]]; do
    [[ -n "$file" ]] || continue
    # cpack writes the same list for the .deb it makes: what a Debian
    # package owns is dpkg's to remove.
    if [[ -z "${DESTDIR:-}" ]] && owner=$(dpkg-query -S "$file" 2>/dev/null); then
        echo "uninstall.sh: leaving $file to dpkg (${owner%%:*})" >&2
        continue
    fi
    file=${DESTDIR:-}$file
    if [[ -e "$file" || -L "$file" ]]; then
        rm -f -- "$file"
        removed=$((removed + 1))
    fi
    folder=$(dirname -- "$file")
    [[ "$(basename -- "$folder")" == "$own" ]] && folders[$folder]=1
done <"$manifest"
for folder in "${!folders[@]}"; do
    [[ -d "$folder" ]] && rmdir --ignore-fail-on-non-empty -- "$folder"
done
echo "Removed $removed files listed in $manifest."
