#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a DESTDIR under another prefix and checks that
# exactly the expected files arrive there, each icon at its own size.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
build=${1:?usage: install-layout.sh BUILD_DIR}
need cmake file

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=/opt/corvana-test

DESTDIR=$work/root cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"

(cd "$work/root" && find . -type f -o -type l | sed 's|^\.||' | LC_ALL=C sort) >"$work/files"
check_file_list "$prefix" "$work/files"
check_icon_sizes "$work/root$prefix"

bin=$work/root$prefix/bin/corvana-timer
[[ -x "$bin" ]] || fail "expected $bin to be executable, saw mode $(stat -c %a "$bin")"
echo "install under DESTDIR and $prefix holds exactly the expected files"
