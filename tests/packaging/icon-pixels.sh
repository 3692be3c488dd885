#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window's icon is built in as raw pixels made from the PNGs that are
# installed for the icon theme (res/render-icons.sh): both must show the same
# picture, or the title bar and the launcher disagree.
set -euo pipefail
res=${1:?usage: icon-pixels.sh RES_DIR}
failures=0
for size in 16 32 48 64; do
    if ! convert "$res/icons/$size.png" -depth 8 BGRA:- | cmp -s - "$res/icons/$size.bgra"; then
        echo "FAIL $size px: icons/$size.bgra is not the pixels of icons/$size.png; run res/render-icons.sh"
        failures=$((failures + 1))
    fi
done
((failures == 0)) && echo "PASS the built-in icon's 4 sizes are the PNGs' pixels"
exit $((failures > 0))
