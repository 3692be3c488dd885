#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Boots an emulated machine (qemu, TCG: no KVM needed), runs the timer on a
# private desktop inside it, sleeps the machine with ACPI S3 during its runs
# and judges the machine's log: see README.md.
#
#   run.sh PROGRAM CACHE [KEEP]
#
# CACHE keeps the machine between runs; the program is copied in fresh each
# time. KEEP, if given, is a folder that receives the machine's log and
# pictures. Exits 77 (skipped) where this machine cannot run the test.
set -Eeuo pipefail
# A command that fails unchecked ends the script: say which, and where.
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO: \`$BASH_COMMAND\` exited with status $?" >&2' ERR
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(readlink -f "$1")
cache=$(realpath -m "$2")
keep=${3:-}

skip() {
    echo "SKIPPED: $*" >&2
    exit 77
}
[[ $(id -u) -eq 0 ]] || skip "the suspend test makes its machine's root with mmdebstrap and needs root"
for tool in qemu-system-x86_64 mmdebstrap mkfs.ext4 debugfs depmod cpio busybox cc python3; do
    command -v "$tool" >/dev/null || skip "no $tool here (scripts/deps.sh suspend installs it)"
done
# Not grep -q: it stops reading at the match, and busybox, which writes its
# list a line at a time, then dies of SIGPIPE, which pipefail takes for a
# missing applet (once in some hundred runs on two busy cores).
{ [[ -x /bin/busybox ]] && /bin/busybox --list | grep -x switch_root >/dev/null; } ||
    skip "no static busybox with switch_root at /bin/busybox (busybox-static)"
[[ -x "$program" ]] || { echo "no program at $program" >&2; exit 1; }

machine=$("$here/make-machine.sh" "$cache" "$program" | tail -n 1) || {
    rc=$?
    [[ $rc -eq 77 ]] && skip "the machine cannot be made here (see the line above)"
    exit $rc
}

work=$(mktemp -d /tmp/corvana-suspend.XXXXXX)
qemu='' watcher=''
cleanup() {
    [[ -n "$qemu" ]] && kill "$qemu" 2>/dev/null
    [[ -n "$watcher" ]] && kill "$watcher" 2>/dev/null
    rm -rf "$work"
}
trap 'cleanup || true' EXIT

# The run's own disk: the program, the stamper and the shooter, the script
# and its settings; the machine writes its log back into it.
disk=$work/disk
mkdir -p "$disk"
cp "$program" "$disk/corvana-timer"
cc -O2 -static -o "$disk/clocks" "$here/clocks.c"
cc -O2 -o "$disk/shooter" "$here/shooter.c" -lX11
cp "$here/guest.sh" "$disk/guest.sh"
cat >"$disk/settings" <<SETTINGS
SHORT_DIGITS=8
SHORT_SECONDS=8
SHORT_SUSPEND_AFTER=2
SHORT_SLEEP=20
LONG_DIGITS=40
LONG_SECONDS=40
LONG_SUSPEND_AFTER=3
LONG_SLEEP=15
SHOTS_AFTER_RESUME=3
SETTINGS

# boot_machine: one boot of the machine, from a fresh run disk to its log in
# $work/out.
boot_machine() {
    rm -rf "$work/out"
    mkfs.ext4 -q -F -L corvana-run -d "$disk" "$work/run.img" 128M >/dev/null
    echo "suspend: booting the machine (TCG)"
    local started rc=0
    started=$(date +%s)
    # Hang guards only: every check is bounded inside the machine, by its own
    # clocks. The watcher ends a machine whose console has been silent for 5 min.
    timeout --kill-after=10 1500 qemu-system-x86_64 \
        -machine pc,hpet=off -accel tcg -m 2048 -smp 2 \
        -nographic -no-reboot -rtc base=utc,clock=host \
        -monitor "unix:$work/monitor,server=on,wait=off" \
        -kernel "$machine/vmlinuz" -initrd "$machine/initrd" \
        -append "console=ttyS0 no_console_suspend panic=1 loglevel=4" \
        -drive "file=$machine/root.img,if=virtio,format=raw,snapshot=on" \
        -drive "file=$work/run.img,if=virtio,format=raw" \
        </dev/null >"$work/console.log" 2>&1 &
    qemu=$!
    python3 "$here/watch.py" "$work/console.log" "$work/monitor" "$qemu" 300 &
    watcher=$!
    wait "$qemu" || rc=$?
    wait "$watcher" || true
    qemu='' watcher=''
    echo "suspend: the machine ran $(($(date +%s) - started)) s (qemu exit $rc)"
    debugfs -R "rdump /out $work" "$work/run.img" >/dev/null 2>&1 || true
}

# Whether the emulated machine itself failed to come back from a sleep (it
# reset, or hung, between a "suspend" and its "resumed"): a fault of the
# emulation under load, which no program inside can cause, so that boot
# proves nothing either way.
lost_in_sleep() {
    [[ -f "$work/out/events" ]] || return 1
    ! grep -q ' end$' "$work/out/events" &&
        [[ $(awk '$4 == "suspend"' "$work/out/events" | wc -l) -gt \
            $(awk '$4 == "resumed"' "$work/out/events" | wc -l) ]]
}

for _ in 1 2 3; do
    boot_machine
    lost_in_sleep || break
    echo "suspend: the machine did not come back from its sleep ($(awk '$4 == "suspend" {r = $3} END {print r}' "$work/out/events") run), so this boot proves nothing; booting it again"
done

if [[ -n "$keep" ]]; then
    rm -rf "$keep"
    mkdir -p "$keep"
    cp -r "$work/console.log" "$work/out" "$keep/" 2>/dev/null || true
fi
if [[ ! -f "$work/out/events" ]]; then
    tail -40 "$work/console.log"
    echo "FAIL: the machine left no log"
    exit 1
fi
python3 "$here/judge.py" "$work/out" ${keep:+"$keep/artifacts"} || {
    rc=$?
    for log in "$work"/out/*.program.log; do
        [[ -s "$log" ]] || continue
        echo "--- what the program said in its $(basename "$log" .program.log) run:"
        tail -15 "$log"
    done
    echo "--- the machine's console, last lines:"
    grep -v '^\s*$' "$work/console.log" | tail -25
    exit $rc
}
