#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the emulated machine the suspend test boots, all from Debian packages:
# the distribution's kernel, a small initramfs (busybox and the modules for a
# virtio ext4 disk) and a root image with a bare X desktop and the program's
# libraries. It is kept under CACHE, keyed on everything that goes into it,
# so a second run finds it and builds nothing.
#
#   make-machine.sh CACHE PROGRAM
#
# Prints the machine's folder (vmlinuz, initrd, root.img) on its last line.
# Exits 77 when the packages cannot be fetched here (no mirror answers).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=$(realpath -m "$1")
program=$2
mirror=${CORVANA_SUSPEND_MIRROR:-http://deb.debian.org/debian}
security=${CORVANA_SUSPEND_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

say() { echo "suspend: $*" >&2; }

# The program's libraries, as the packages that hold them here: the root then
# carries what this build links, whatever that becomes.
linked_packages() {
    local lib
    for lib in $(ldd "$program" | awk '$3 ~ /^\// {print $3}'); do
        dpkg -S "$lib" 2>/dev/null || dpkg -S "/usr$lib" 2>/dev/null ||
            dpkg -S "$(readlink -f "$lib")" 2>/dev/null ||
            { say "no Debian package holds $lib"; return 1; }
    done | cut -d: -f1 | sort -u
}

packages=$({
    grep -v '^#' "$here/guest-packages.txt" | awk 'NF {print $1}'
    linked_packages
} | sort -u | tr '\n' ' ')

kernel_meta=linux-image-amd64
kernel_package() {
    apt-cache depends "$kernel_meta" 2>/dev/null | awk '/Depends: linux-image-/ {print $2; exit}'
}
kernel=$(kernel_package)
if [[ -z "$kernel" ]]; then
    # A fresh machine may not have read its package lists yet.
    apt-get -o DPkg::Lock::Timeout=600 update -qq >/dev/null 2>&1 || true
    kernel=$(kernel_package)
fi
if [[ -z "$kernel" ]]; then
    say "apt knows no $kernel_meta here (run apt-get update?)"
    exit 77
fi
kernel_version=$(apt-cache policy "$kernel" | awk '/Candidate:/ {print $2}')

key=$({
    echo "$suite $mirror $security $kernel=$kernel_version"
    echo "$packages"
    cat "$here/make-machine.sh" "$here/initramfs-init"
    dpkg-query -W -f='${Version}\n' busybox-static
} | sha256sum | cut -c1-16)
machine=$cache/$key
# One maker at a time: tests run side by side share the cache.
mkdir -p "$(dirname "$cache")"
exec 9>"$cache.lock"
flock 9
if [[ -f $machine/ready ]]; then
    say "machine $key is cached"
    echo "$machine"
    exit 0
fi

say "making the machine $key (the first time takes minutes)"
# Whether the mirror answers at all: where it does not, the test cannot run
# here; where it does, a failure below is a fault.
if ! python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=30).read(1)' \
    "$mirror/dists/$suite/Release" 2>/dev/null; then
    say "the Debian mirror $mirror does not answer"
    exit 77
fi
started=$(date +%s)
rm -rf "$cache"
mkdir -p "$machine"
work=$machine/work
mkdir -p "$work"

# The kernel, unpacked beside the image: nothing goes to /boot.
if ! (cd "$work" && apt-get download -q "$kernel" >/dev/null 2>"$work/download.log"); then
    say "cannot download $kernel: $(tail -1 "$work/download.log")"
    rm -rf "$cache"
    exit 77
fi
dpkg-deb -x "$work"/linux-image-*.deb "$work/kernel"
release=${kernel#linux-image-}
cp "$work/kernel/boot/vmlinuz-$release" "$machine/vmlinuz"

# The initramfs: busybox, and the modules that a virtio ext4 root needs, in
# an order that loads each one's dependencies first.
modules=$work/kernel/lib/modules/$release
depmod -b "$work/kernel" "$release"
initramfs=$work/initramfs
mkdir -p "$initramfs"/{bin,dev,proc,sys,newroot,modules}
cp /bin/busybox "$initramfs/bin/busybox"
cp "$here/initramfs-init" "$initramfs/init"
chmod 755 "$initramfs/init"
declare -A loaded=()
load() {
    local name=$1 path deps dep
    path=$(awk -F: -v m="/$name.ko" 'substr($1, length($1) - length(m) + 1) == m {print $1; exit}' \
        "$modules/modules.dep")
    if [[ -z "$path" ]]; then
        # Built into this kernel.
        grep -qE "/$name.ko\$" "$modules/modules.builtin" || say "kernel has no module $name"
        return 0
    fi
    [[ -n "${loaded[$path]:-}" ]] && return 0
    loaded[$path]=1
    deps=$(awk -F: -v p="$path" '$1 == p {print $2}' "$modules/modules.dep")
    for dep in $deps; do
        dep=$(basename "$dep" .ko)
        load "$dep"
    done
    cp "$modules/$path" "$initramfs/modules/"
    basename "$path" >>"$initramfs/modules/order"
}
: >"$initramfs/modules/order"
for name in virtio virtio_ring virtio_pci virtio_blk crc16 crc32c_generic mbcache jbd2 ext4; do
    load "$name"
done
(cd "$initramfs" && find . | cpio -o -H newc --quiet | gzip -1) >"$machine/initrd"

# The root: minbase with the desktop and the program's libraries, without
# documentation and translations.
say "mmdebstrap $suite: $packages"
if ! mmdebstrap --variant=minbase --quiet \
    --include="${packages// /,}" \
    --dpkgopt='path-exclude=/usr/share/doc/*' \
    --dpkgopt='path-exclude=/usr/share/man/*' \
    --dpkgopt='path-exclude=/usr/share/locale/*' \
    --aptopt='Acquire::Retries "3"' \
    "$suite" "$work/root" \
    "deb $mirror $suite main" "deb $mirror $suite-updates main" \
    "deb $security $suite-security main" >"$work/mmdebstrap.log" 2>&1; then
    tail -20 "$work/mmdebstrap.log" >&2
    say "mmdebstrap failed"
    rm -rf "$cache"
    exit 1
fi
rm -rf "$work/root/var/cache/apt" "$work/root/var/lib/apt/lists"
mkfs.ext4 -q -F -L corvana-root -d "$work/root" "$machine/root.img" 1500M >/dev/null
rm -rf "$work"
touch "$machine/ready"
say "machine made in $(($(date +%s) - started)) s"
echo "$machine"
