#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the .deb and holds it to lintian, pedantic and informational tags
# included: any tag fails, whatever its kind. A build without the release
# hardening (Debug, the sanitized one) lacks what lintian's hardening tags
# look for by design: HARDENED=OFF lets exactly those through.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
usage="usage: lintian.sh BUILD_DIR HARDENED(ON|OFF)"
build=${1:?$usage}
hardened=${2:?$usage}
need cpack lintian
suppress=()
if [[ "$hardened" != ON ]]; then
    tags=hardening-no-bindnow,hardening-no-fortify-functions,hardening-no-pie,hardening-no-relro
    suppress=(--suppress-tags "$tags")
fi

work=$(mktemp -d)
keep_manifest "$build" "$work"
trap 'put_back_manifest; rm -rf "$work"' EXIT

timeout 300 cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" \
    >"$work/cpack.log" 2>&1 || fail "cpack failed: $(cat "$work/cpack.log")"
debs=("$work"/pkg/*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "expected one .deb, saw: ${debs[*]}"

# lintian warns on stderr when run as root; the tags go to stdout. Its
# temporary files go with the test's folder: it leaves some behind.
mkdir "$work/tmp"
rc=0
TMPDIR=$work/tmp timeout 600 lintian --pedantic --display-info --display-experimental --no-tag-display-limit \
    "${suppress[@]}" "${debs[0]}" >"$work/tags" 2>"$work/lintian.err" || rc=$?
[[ $rc -eq 0 || $rc -eq 2 ]] || fail "lintian failed (exit $rc): $(cat "$work/lintian.err")"
[[ ! -s "$work/tags" ]] || fail "lintian on $(basename "${debs[0]}"): expected no tags, saw:
$(cat "$work/tags")"
echo "lintian --pedantic -I -E on $(basename "${debs[0]}"): no tags"
