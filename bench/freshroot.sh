#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the README's test command as a new user on Debian 12 runs it: in a
# minbase root of its own (no systemd, no desktop, no session bus), in a clean
# clone of one commit, pinned to the given cores.
#
#   bench/freshroot.sh ROOTDIR CORES [--busy] [--commit REV] [--repo DIR] [--log FILE]
#
# ROOTDIR is made with mmdebstrap from this machine's apt sources when it does
# not hold a root yet; the first run in it installs the packages, a later one
# finds them there (the clone and its build are new each time). CORES is a
# taskset list such as 13,14. --busy keeps those cores busy with
# `stress-ng --cpu N` (one worker a core) for the whole run. Prints the wall
# time, the exit status and what the run left in the root's /tmp; the whole
# output goes to FILE (default ROOTDIR.log, appended). Needs root, mmdebstrap
# (scripts/deps.sh suspend) and, for --busy, stress-ng (in bench.txt).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
usage() {
    sed -n 's/^#   //p' "${BASH_SOURCE[0]}" >&2
    exit 2
}
[[ $# -ge 2 ]] || usage
root=$(realpath -m "$1")
cores=$2
shift 2
busy='' commit=HEAD repo=$(cd "$here/.." && pwd) log=''
while [[ $# -gt 0 ]]; do
    case $1 in
    --busy) busy=1 ;;
    --commit) commit=${2:?} && shift ;;
    --repo) repo=${2:?} && shift ;;
    --log) log=${2:?} && shift ;;
    *) usage ;;
    esac
    shift
done
log=${log:-$root.log}
# Counted below to tell this run's part of it, before anything is said.
touch "$log"
[[ $(id -u) -eq 0 ]] || { echo "freshroot: needs root (mmdebstrap, chroot, mounts)" >&2; exit 1; }
command -v mmdebstrap >/dev/null || { echo "freshroot: needs mmdebstrap (scripts/deps.sh suspend)" >&2; exit 1; }
taskset -c "$cores" true || { echo "freshroot: '$cores' is not a core list here" >&2; exit 2; }
ncores=$(taskset -c "$cores" nproc)
rev=$(git -C "$repo" rev-parse --verify "$commit^{commit}")

say() { echo "freshroot: $*" | tee -a "$log" >&2; }

if [[ ! -e "$root/.freshroot-ready" ]]; then
    # Only a root of its own, or one it began, is made anew: never a folder
    # named by mistake.
    if [[ -e "$root" && ! -e "$root.making" ]] &&
        [[ -n "$(find "$root" -mindepth 1 -maxdepth 1 -print -quit)" ]]; then
        say "$root is a folder that is not empty and holds no root of this script's"
        exit 2
    fi
    touch "$root.making"
    rm -rf "$root"
    say "making $root (mmdebstrap minbase bookworm)"
    # The machine's own sources and apt settings (a snapshot mirror may need
    # its validity checks off); a fresh install has nothing else.
    sources=() aptopts=()
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [[ -s "$f" ]] && sources+=("$f")
    done
    for f in /etc/apt/apt.conf.d/*; do
        grep -qE 'Acquire::(Check-Valid-Until|Check-Date|http::Proxy|https::Proxy)' "$f" 2>/dev/null &&
            aptopts+=("--aptopt=$f")
    done
    [[ ${#sources[@]} -gt 0 ]] || { say "no apt sources on this machine"; exit 1; }
    mmdebstrap --variant=minbase --quiet "${aptopts[@]}" bookworm "$root" "${sources[@]}" \
        >>"$log" 2>&1 || { say "mmdebstrap failed, see $log"; exit 1; }
    touch "$root/.freshroot-ready"
    rm -f "$root.making"
fi

# shellcheck disable=SC2016 # the format is dpkg-query's own
if chroot "$root" dpkg-query -W -f='${db:Status-Status}' cmake 2>/dev/null | grep -qx installed; then
    kind=later
else
    kind=first
fi

# A clean clone, as a user gets it, in root's home.
rm -rf "$root/root/corvana"
git clone --quiet --no-local --no-checkout "$repo" "$root/root/corvana"
git -C "$root/root/corvana" checkout --quiet --detach "$rev"
# Nothing of an earlier run: the root's /tmp starts empty, so what is in it
# afterwards is this run's.
find "$root/tmp" -mindepth 1 -delete

stress=''
cleanup() { [[ -z "$stress" ]] || kill "$stress" 2>/dev/null || true; }
trap cleanup EXIT
if [[ -n "$busy" ]]; then
    command -v stress-ng >/dev/null || { say "--busy needs stress-ng (scripts/deps.sh bench)"; exit 1; }
    taskset -c "$cores" stress-ng --cpu "$ncores" --timeout 0 --quiet &
    stress=$!
fi

load=quiet
[[ -z "$busy" ]] || load="busy (stress-ng --cpu $ncores)"
from=$(($(wc -l <"$log") + 1))
say "$(date -u +%FT%TZ) commit ${rev:0:7}, cores $cores ($load), $kind run"
start=$(date +%s)
rc=0
# A mount and PID namespace of its own: the mounts go with it, and whatever
# the run leaves running ends with it. /tmp is the root's own folder, as on a
# Debian 12 install.
# shellcheck disable=SC2016 # the inner script expands its own arguments
taskset -c "$cores" unshare --mount --pid --fork --propagation private bash -c '
    set -e
    r=$1
    mount -t proc proc "$r/proc"
    mount -t sysfs sysfs "$r/sys"
    mount -t tmpfs -o mode=755 dev "$r/dev"
    for node in null zero full random urandom tty; do
        touch "$r/dev/$node"
        mount --bind "/dev/$node" "$r/dev/$node"
    done
    [[ ! -e /dev/kvm ]] || { touch "$r/dev/kvm" && mount --bind /dev/kvm "$r/dev/kvm"; }
    mkdir -p "$r/dev/pts" "$r/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$r/dev/pts"
    ln -s pts/ptmx "$r/dev/ptmx"
    mount -t tmpfs -o mode=1777 shm "$r/dev/shm"
    ln -s /proc/self/fd "$r/dev/fd"
    ln -s /proc/self/fd/0 "$r/dev/stdin"
    ln -s /proc/self/fd/1 "$r/dev/stdout"
    ln -s /proc/self/fd/2 "$r/dev/stderr"
    cp /etc/resolv.conf "$r/etc/resolv.conf" 2>/dev/null || true
    exec chroot "$r" env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd /root/corvana && ./scripts/test.sh" </dev/null
' freshroot "$root" >>"$log" 2>&1 || rc=$?
wall=$(($(date +%s) - start))
cleanup
stress=''

# This run's part of the log: the package install, and each ctest's summary
# and wall time (the ordinary build's tests, then the sanitized ones).
this=$(tail -n "+$from" "$log")
say "$(grep -E '^Installed [0-9]+ packages' <<<"$this" || echo 'nothing to install')"
say "ctest: $(grep -E 'tests passed|Total Test time' <<<"$this" | sed 's/^Total Test time (real) = */in /' | paste -sd ' ')"
say "$kind run, cores $cores ($load): $((wall / 60)) min $((wall % 60)) s, exit $rc"
left=$(cd "$root/tmp" && find . -mindepth 1 -maxdepth 1 -printf '%P ')
say "left in /tmp: ${left:-nothing}"
# What the build folders hold, and their two largest parts.
for d in build build-asan build/wine-template build/tests/suspend/machine; do
    (cd "$root/root/corvana" && du -sh "$d" 2>/dev/null) || true
done | paste -sd ' ' | sed 's/^/freshroot: disk: /' | tee -a "$log" >&2
exit "$rc"
