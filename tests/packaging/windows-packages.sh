#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the Windows packages hold: the zip (made here with cpack from the
# Windows build) and the .msi (made by that build) each hold the program and
# the repository's licence as LICENSE.txt with Windows line ends, and nothing
# else.
#
#   windows-packages.sh WINDOWS_BUILD_DIR VERSION LICENSE
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
build=$(cd "${1:?usage: windows-packages.sh WINDOWS_BUILD_DIR VERSION LICENSE}" && pwd)
version=${2:?}
licence=${3:?}
need cpack unzip msiextract cmp
name=corvana-timer-$version-windows-x64
work=$(mktemp -d "${TMPDIR:-/tmp}/corvana-windows-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT

sed 's/$/\r/' "$licence" >"$work/LICENSE.txt"
check() {
    local what=$1 dir=$2
    local files
    files=$(cd "$dir" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
    [[ "$files" == "./LICENSE.txt ./corvana-timer.com ./corvana-timer.exe " ]] ||
        fail "$what: expected LICENSE.txt, corvana-timer.com and corvana-timer.exe, saw: $files"
    cmp -s "$work/LICENSE.txt" "$dir/LICENSE.txt" ||
        fail "$what: LICENSE.txt is not the repository's LICENSE with CRLF line ends: $(head -c 120 "$dir/LICENSE.txt")"
    local program
    for program in corvana-timer.exe corvana-timer.com; do
        [[ "$(head -c 2 "$dir/$program")" == MZ ]] || fail "$what: $program is no Windows program"
    done
    # The companion is a console program (subsystem 3 in the PE header),
    # or a prompt would not wait for its answer.
    local pe subsystem
    pe=$(od -An -tu4 -j60 -N4 "$dir/corvana-timer.com" | tr -d ' ')
    subsystem=$(od -An -tu2 -j$((pe + 92)) -N2 "$dir/corvana-timer.com" | tr -d ' ')
    [[ "$subsystem" == 3 ]] ||
        fail "$what: corvana-timer.com is no console program (PE subsystem $subsystem)"
}

timeout 300 cpack -G ZIP -B "$work/zip" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
unzip -q "$work/zip/$name.zip" -d "$work/unzipped"
check "$name.zip" "$work/unzipped/$name"

msi=$build/$name.msi
[[ -f "$msi" ]] || fail "no $msi: the Windows build makes it where wixl is installed"
mkdir "$work/msi"
(cd "$work/msi" && msiextract "$msi" >/dev/null)
check "$name.msi" "$work/msi/Corvana Timer"
echo "PASS the zip and the .msi hold the program, its console companion and LICENSE.txt with CRLF line ends"
