#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the .deb, installs it on this machine, starts the installed program
# on a private X display and looks at its window, then purges the package and
# checks that it left none of its files behind.
#
# Needs root, as it installs a package; skipped otherwise, and when
# corvana-timer is installed already (it would be purged at the end).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
usage="usage: deb-roundtrip.sh BUILD_DIR VERSION DEPENDS..."
build=${1:?$usage}
version=${2:?$usage}
shift 2
depends=("$@")
need cpack dpkg-deb apt-get Xvfb xdotool xprop flock timeout file man

[[ $(id -u) -eq 0 ]] || skip "installing a package needs root"
# One at a time across build trees: each run installs and purges the same package.
exec 9>/tmp/corvana-timer-deb-roundtrip.lock
flock -w 600 9 || fail "another run held /tmp/corvana-timer-deb-roundtrip.lock for 10 minutes"
status=$(dpkg-query -W -f='${db:Status-Status}' corvana-timer 2>/dev/null || true)
[[ -z "$status" || "$status" == not-installed ]] ||
    skip "corvana-timer is on this machine already ($status); 'dpkg -P corvana-timer' to run this test"

work=$(mktemp -d)
keep_manifest "$build" "$work"
app_pid='' xvfb_pid='' installed=''
cleanup() {
    put_back_manifest
    stop_process "$app_pid"
    stop_process "$xvfb_pid"
    if [[ -n "$installed" ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -qq \
            corvana-timer >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
apt_get() {
    DEBIAN_FRONTEND=noninteractive timeout 900 apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@" \
        >"$work/apt.log" 2>&1 || fail "apt-get $*: $(cat "$work/apt.log")"
}

# --- the package itself
timeout 300 cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" \
    >"$work/cpack.log" 2>&1 || fail "cpack failed: $(cat "$work/cpack.log")"
debs=("$work"/pkg/*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "expected one .deb, saw: ${debs[*]}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[[ "$(basename "$deb")" == "corvana-timer_${version}_$arch.deb" ]] ||
    fail "expected corvana-timer_${version}_$arch.deb, saw $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
same() { [[ "$2" == "$3" ]] || fail "control field $1: expected '$2', saw '$3'"; }
same Package corvana-timer "$(field Package)"
same Version "$version" "$(field Version)"
same Section utils "$(field Section)"
same Recommends "pulseaudio | pipewire-pulse" "$(field Recommends)"
[[ -n "$(field Maintainer)" ]] || fail "control field Maintainer: expected a maintainer, saw none"
[[ -n "$(field Description)" ]] || fail "control field Description: expected text, saw none"
deps=$(field Depends)
for dep in "${depends[@]}"; do
    [[ ", $deps," =~ [,\ ]"$dep"[\ ,] ]] || fail "control field Depends: expected $dep in it, saw '$deps'"
done

# --- install, and see that dpkg knows the files
apt_get install --no-install-recommends "$deb"
installed=yes
dpkg -L corvana-timer | while read -r path; do
    if [[ -f "$path" ]]; then echo "$path"; fi
done | LC_ALL=C sort >"$work/files"
check_file_list /usr "$work/files"
check_icon_sizes /usr
while read -r path; do
    want=644
    [[ "$path" == */bin/* ]] && want=755
    seen=$(stat -c '%a %U:%G' "$path")
    [[ "$seen" == "$want root:root" ]] || fail "$path: expected mode $want root:root, saw $seen"
done <"$work/files"
page=$(man -w corvana-timer 2>&1) || fail "man -w corvana-timer: expected the installed page, saw: $page"
[[ "$page" == /usr/share/man/man1/corvana-timer.1.gz ]] ||
    fail "man -w corvana-timer: expected /usr/share/man/man1/corvana-timer.1.gz, saw $page"

# --- the installed program shows its window with its icon
start_xvfb "$work"
mkdir -m 700 "$work/home" "$work/runtime"
# A clean environment, so nothing from the session running the test leaks in:
# no other display, no sound server, no settings.
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
    /usr/bin/corvana-timer >"$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Corvana Timer$' |
    head -n1 || true)
if [[ -z "$wid" ]]; then
    kill -0 "$app_pid" 2>/dev/null || fail "corvana-timer ended before showing a window: $(cat "$work/app.log")"
    fail "expected a window 'Corvana Timer' within 20 s, saw none: $(cat "$work/app.log")"
fi

icons=$(xprop -id "$wid" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ' || true)
[[ -n "$icons" ]] || fail "_NET_WM_ICON: expected the window to carry an icon, saw: $(xprop -id "$wid" _NET_WM_ICON)"
# Docks match the window to the desktop file through its class.
class=$(xprop -id "$wid" WM_CLASS | sed -n 's/.*, "\(.*\)"$/\1/p')
wmclass=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/$app_id.desktop)
[[ "$class" == "$wmclass" ]] || fail "WM_CLASS: expected class '$wmclass' as the desktop file says, saw '$class'"
echo "window $wid, icons: $icons"

stop_process "$app_pid"
app_pid=

# --- purge, and nothing of it is left
apt_get purge corvana-timer
installed=
status=$(dpkg-query -W -f='${db:Status-Status}' corvana-timer 2>/dev/null || true)
[[ -z "$status" || "$status" == not-installed ]] || fail "after purge: expected no package, saw status '$status'"
left=$(while read -r path; do if [[ -e "$path" ]]; then echo "$path"; fi; done <"$work/files")
[[ -z "$left" ]] || fail "after purge: expected none of the package's files, saw: $left"
echo "$(basename "$deb"): installed, ran, purged cleanly"
