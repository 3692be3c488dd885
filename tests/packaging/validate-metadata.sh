#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The desktop file and the AppStream metadata pass their validators and name
# the same application, program and icon.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
res=${1:?usage: validate-metadata.sh RES_DIR VERSION}
version=${2:?usage: validate-metadata.sh RES_DIR VERSION}
need desktop-file-validate appstreamcli dpkg-parsechangelog

desktop=$res/$app_id.desktop
metainfo=$res/$app_id.metainfo.xml

out=$(desktop-file-validate "$desktop" 2>&1) ||
    fail "desktop-file-validate rejected $desktop: $out"
[[ -z "$out" ]] || fail "desktop-file-validate expected no remarks on $desktop, saw: $out"

out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) ||
    fail "appstreamcli validate rejected $metainfo: $out"

# The main group's keys, not its actions'.
key() { sed -n "/^\[Desktop Action /q; s/^$1=//p" "$desktop"; }
tag() { sed -n "s|.*<$1[^>]*>\(.*\)</$1>.*|\1|p" "$metainfo"; }
same() {
    [[ "$2" == "$3" ]] || fail "$1: expected '$2', saw '$3'"
}
same "desktop Exec" corvana-timer "$(key Exec)"
same "desktop Icon" "$app_id" "$(key Icon)"
same "metainfo id" "$app_id" "$(tag id)"
same "metainfo launchable" "$app_id.desktop" "$(tag launchable)"
same "metainfo binary" corvana-timer "$(tag binary)"
same "metainfo icon" "$app_id" "$(tag icon)"
# The newest release comes first and must be the version being built.
newest=$(grep -m1 -o '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2 || true)
same "metainfo newest release" "$version" "$newest"
# The package's changelog is Debian's format, its newest entry this version.
changelog=$res/changelog
out=$(dpkg-parsechangelog -l "$changelog" -S Version 2>&1) ||
    fail "dpkg-parsechangelog rejected $changelog: $out"
same "changelog newest version" "$version" "$out"
echo "desktop file, metainfo and changelog are valid and agree"
