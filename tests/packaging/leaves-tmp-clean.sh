#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A few tests of the build, run as in a chroot or a CI job (no
# XDG_RUNTIME_DIR, no session bus) with TMPDIR pointed at a folder of their
# own, which they must leave as they found it, and the real /tmp as well, but
# for the X servers' socket folder: no runtime folder Qt made, no socket of a
# session bus a library started, no Wine server folder, no X lock file, no
# screenshots of tests that passed.
#
#   leaves-tmp-clean.sh BUILD TEST...
#
# Each TEST is a CTest name, run with its command, folder and environment as
# CTest has them; the ones a fixture needs are named too. The build may be
# anywhere, /tmp included: nothing is mounted over anything.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
build=${1:?usage: leaves-tmp-clean.sh BUILD TEST...}
shift
need python3 ctest find

# A short path under /tmp, so that the sockets the tests make in it stay
# within the 108 bytes a socket's path may have.
work=$(mktemp -d /tmp/corvana-tidy.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/list"

# The tests' commands as CTest runs them. Asking the build's own tree would
# rewrite its Testing/Temporary/LastTest.log, the record of the run this test
# is part of: a tree of its own that holds the build's reads them instead.
printf 'subdirs([==[%s]==])\n' "$(cd "$build" && pwd)" >"$work/list/CTestTestfile.cmake"
if ! ctest --test-dir "$work/list" --show-only=json-v1 >"$work/tests.json" 2>"$work/ctest.err"; then
    fail "ctest --show-only=json-v1 on $build: expected the list of tests, saw: $(cat "$work/ctest.err")"
fi

env -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS TMPDIR="$work/tmp" \
    python3 "$here/tidy_run.py" "$work/tests.json" "$@" || exit 1

left=$(cd "$work/tmp" && find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort)
[[ -z "$left" ]] || fail "expected the tests' TMPDIR to be left empty, saw (d: a folder, s: a socket, f: a file):
$left"
echo "TMPDIR and /tmp as they were after: $*"
