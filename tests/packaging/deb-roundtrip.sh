#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the .deb, installs it with apt into a root of its own (this system
# seen through an overlay, in a mount namespace that ends with the test),
# starts the installed program on a private X display and looks at its
# window, then purges the package and checks that it left none of its files
# behind. The system's own package database, /usr and /etc never change, and
# a corvana-timer installed on it is no hindrance.
#
# Needs root (the mounts); skipped otherwise, and where no mount namespace or
# overlay can be made.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
usage="usage: deb-roundtrip.sh BUILD_DIR VERSION DEPENDS..."
[[ $(id -u) -eq 0 ]] || skip "installing a package, even into a root of its own, needs root"
if [[ ${1:-} != --inside ]]; then
    need unshare
    in_mount_namespace "${BASH_SOURCE[0]}" "$@"
fi
shift
build=${1:?$usage}
version=${2:?$usage}
shift 2
depends=("$@")
need cpack dpkg-deb chroot Xvfb xdotool xprop timeout file

work=$(mktemp -d)
root=$work/root
app_pid='' xvfb_pid='' kept_manifest=''
cleanup() {
    put_back_manifest
    stop_process "$app_pid"
    stop_process "$xvfb_pid"
    # Lazily: a process the program started may be ending still.
    umount -R -l "$root" 2>/dev/null || true
    umount -l "$work" 2>/dev/null || true
    rmdir "$work" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 1' INT TERM
# Everything the test writes is in memory, and goes with the namespace.
mount -t tmpfs corvana-deb "$work"
mkdir "$work/upper" "$work/overlay" "$work/root"
# The system as it is, its changes kept in the upper layer.
mount -t overlay corvana-deb-root -o "lowerdir=/,upperdir=$work/upper,workdir=$work/overlay" \
    "$work/root" 2>"$work/mount.log" ||
    skip "no overlay of / to install into: $(cat "$work/mount.log")"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmp "$root/tmp"
inroot() { chroot "$root" "$@"; }
# shellcheck disable=SC2016 # the format is dpkg-query's own
package_status() { inroot dpkg-query -W -f='${db:Status-Status}' corvana-timer 2>/dev/null || true; }

keep_manifest "$build" "$work"
apt_get() {
    inroot env DEBIAN_FRONTEND=noninteractive timeout 900 apt-get -y -qq "$@" \
        >"$work/apt.log" 2>&1 || fail "apt-get $*: $(cat "$work/apt.log")"
}
# Whatever the system had of it is not what this test installs.
status=$(package_status)
if [[ -n "$status" && "$status" != not-installed ]]; then
    inroot dpkg -P corvana-timer >"$work/dpkg.log" 2>&1 ||
        fail "dpkg -P corvana-timer in the test's root: $(cat "$work/dpkg.log")"
fi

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
cp "$deb" "$root/tmp/"
apt_get install --no-install-recommends "/tmp/$(basename "$deb")"
inroot dpkg -L corvana-timer | while read -r path; do
    if [[ -f "$root$path" ]]; then echo "$path"; fi
done | LC_ALL=C sort >"$work/files"
check_file_list /usr "$work/files"
check_icon_sizes "$root/usr"
while read -r path; do
    want=644
    [[ "$path" == */bin/* ]] && want=755
    seen=$(stat -c '%a %U:%G' "$root$path")
    [[ "$seen" == "$want root:root" ]] || fail "$path: expected mode $want root:root, saw $seen"
done <"$work/files"
page=$(inroot man -w corvana-timer 2>&1) ||
    fail "man -w corvana-timer: expected the installed page, saw: $page"
[[ "$page" == /usr/share/man/man1/corvana-timer.1.gz ]] ||
    fail "man -w corvana-timer: expected /usr/share/man/man1/corvana-timer.1.gz, saw $page"

# --- the installed program shows its window with its icon
start_xvfb "$work"
# The X server's socket, for the program inside.
mkdir "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
mkdir -m 700 "$root/tmp/home" "$root/tmp/runtime"
# A clean environment, so nothing from the session running the test leaks in:
# no other display, no sound server, no settings.
chroot "$root" env -i PATH=/usr/bin:/bin HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime \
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
wmclass=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/$app_id.desktop")
[[ "$class" == "$wmclass" ]] || fail "WM_CLASS: expected class '$wmclass' as the desktop file says, saw '$class'"
echo "window $wid, icons: $icons"

stop_process "$app_pid"
app_pid=

# --- purge, and nothing of it is left
apt_get purge corvana-timer
status=$(package_status)
[[ -z "$status" || "$status" == not-installed ]] || fail "after purge: expected no package, saw status '$status'"
left=$(while read -r path; do if [[ -e "$root$path" ]]; then echo "$path"; fi; done <"$work/files")
[[ -z "$left" ]] || fail "after purge: expected none of the package's files, saw: $left"
echo "$(basename "$deb"): installed, ran, purged cleanly"
