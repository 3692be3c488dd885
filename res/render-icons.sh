#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the icon's PNGs, the Windows .ico and the macOS .icns from the SVGs
# beside this script. Their output is committed, so the build needs none of
# these tools; run this again after changing an SVG.
# Needs: rsvg-convert (librsvg2-bin), icotool (icoutils), png2icns (icnsutils),
# convert (imagemagick).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$here"

name=org.corvana.Timer
sizes=(16 24 32 48 64 72 96 128)

# 16 and 24 px have drawings of their own: the full one turns to mush there.
source_for() {
    case "$1" in
    16 | 24) echo "$name-$1.svg" ;;
    *) echo "$name.svg" ;;
    esac
}

mkdir -p icons
for size in "${sizes[@]}"; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "icons/$size.png" "$(source_for "$size")"
done

# The sizes the window shows, as the raw pixels built into the program (see
# CMakeLists.txt): B, G, R, A bytes, alpha not premultiplied.
for size in 16 32 48 64; do
    convert "icons/$size.png" -depth 8 "BGRA:icons/$size.bgra"
done

# Small sizes as bitmaps, which every Windows reads; from 64 px up as embedded
# PNG, which Windows reads since Vista, to keep the file small.
icotool --create --output corvana-timer.ico icons/16.png icons/24.png icons/32.png \
    icons/48.png --raw=icons/64.png --raw=icons/72.png --raw=icons/96.png --raw=icons/128.png

# The Dock and Finder ask for 256 and 512 px too; they go only into the .icns.
big=$(mktemp -d)
trap 'rm -rf "$big"' EXIT
for size in 256 512; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$big/$size.png" "$name.svg"
done
# png2icns knows 16, 32, 48, 128, 256 and 512 px only.
png2icns corvana-timer.icns icons/16.png icons/32.png icons/48.png icons/128.png \
    "$big/256.png" "$big/512.png" >/dev/null
