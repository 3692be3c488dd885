#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a DESTDIR under another prefix and checks that
# exactly the expected files arrive there, each icon at its own size; then
# uninstalls it with scripts/uninstall.sh and checks that nothing of it is
# left and nothing else is gone.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
build=${1:?usage: install-layout.sh BUILD_DIR}
need cmake file

work=$(mktemp -d)
keep_manifest "$build" "$work"
trap 'put_back_manifest; rm -rf "$work"' EXIT
prefix=/opt/corvana-test

DESTDIR=$work/root cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"

(cd "$work/root" && find . -type f -o -type l | sed 's|^\.||' | LC_ALL=C sort) >"$work/files"
check_file_list "$prefix" "$work/files"
check_icon_sizes "$work/root$prefix"

bin=$work/root$prefix/bin/corvana-timer
[[ -x "$bin" ]] || fail "expected $bin to be executable, saw mode $(stat -c %a "$bin")"

# Someone else's file in a shared folder, which the uninstall must leave.
other=$work/root$prefix/share/applications/org.example.Other.desktop
: >"$other"
DESTDIR=$work/root "$here/../../scripts/uninstall.sh" "$build" >"$work/uninstall.log" 2>&1 ||
    fail "scripts/uninstall.sh failed: $(cat "$work/uninstall.log")"
left=$(cd "$work/root" && find . \( -type f -o -type l \) ! -path ".${other#"$work/root"}" |
    sed 's|^\.||')
[[ -z "$left" ]] || fail "expected the uninstall to remove every installed file, left: $left"
[[ -e "$other" ]] || fail "expected the uninstall to leave $other alone, it is gone"
doc=$work/root$prefix/share/doc/corvana-timer
[[ ! -e "$doc" ]] || fail "expected the uninstall to remove the emptied $doc, it is still there"
[[ -d "$work/root$prefix/bin" ]] ||
    fail "expected the uninstall to leave the shared folder $prefix/bin, it is gone"
echo "install under DESTDIR and $prefix holds exactly the expected files, and uninstall.sh" \
    "removes them and share/doc/corvana-timer/"
