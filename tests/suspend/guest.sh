#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs inside the emulated machine as its first process, from the run's own
# disk (mounted on /mnt, beside the program, the clock stamper and the run's
# settings): starts a bare desktop, sleeps the machine during the timer's
# runs and logs every event with both clocks into /mnt/out for the host to
# judge. Every wait is bounded by the machine's own clock; the machine powers
# off at the end, whatever happened.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root LANG=C.UTF-8 DISPLAY=:1
export XDG_RUNTIME_DIR=/run/user
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t tmpfs tmp /tmp
mount -t tmpfs run /run
mkdir -p /run/user && chmod 700 /run/user

disk=/mnt
out=$disk/out
clocks=$disk/clocks
rm -rf "$out"
mkdir -p "$out"
# shellcheck source=/dev/null # written by run.sh for each run
. "$disk/settings"
cp "$disk/settings" "$out/settings"

say() {
    note "$@"
    echo "corvana-guest: $*" >/dev/console
}

# note: as say, but only into the log (the pictures are too many to show).
note() {
    "$clocks" "$@" >>"$out/events"
}

finish() {
    say end
    dmesg >"$out/dmesg" 2>&1
    kill "$xvfb" "$wm" 2>/dev/null
    wait "$xvfb" "$wm" 2>/dev/null
    sync
    # Read-only rather than unmounted: this script is read from the disk.
    mount -o remount,ro "$disk"
    echo o >/proc/sysrq-trigger
    sleep 60
}

fail() {
    say error "$@"
    finish
}

now_ms() { "$clocks" -ms; }

# Waits until the command succeeds, polling, for at most $1 seconds of this
# machine's boot time.
wait_for() {
    limit=$(($(now_ms) + $1 * 1000))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$(now_ms)" -lt "$limit" ] || return 1
        sleep 0.05
    done
}

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
# A child that ended stays a zombie until it is waited for, and kill -0
# still reaches a zombie.
running() { [ -r "/proc/$1/stat" ] && [ "$(cut -d' ' -f3 "/proc/$1/stat")" != Z ]; }
focused() { [ "$(xdotool getwindowfocus)" = "$win" ]; }
above() { grep -q _NET_WM_STATE_ABOVE "$out/$run.state"; }

xvfb='' wm=''
say start "$(uname -r)"
# -noreset: a server that resets when its last client leaves drops the
# clients that were just connecting (the desktop tests run it so too).
Xvfb :1 -screen 0 800x600x24 -nolisten tcp -noreset >"$out/xvfb.log" 2>&1 &
xvfb=$!
wait_for 120 xdpyinfo || fail "Xvfb does not start"
openbox >"$out/openbox.log" 2>&1 &
wm=$!
wait_for 60 wm_ready || fail "openbox does not start"
# The pointer stays in a corner, off the window, so no button is drawn
# hovered in one run and plain in another.
xdotool mousemove 0 0
say desktop

# start RUN: a fresh program for every run, so that each starts from the same
# state and draws the same pixels for the same time.
start() {
    run=$1
    QT_QPA_PLATFORM=xcb PULSE_SERVER=unix:/nonexistent "$disk/corvana-timer" \
        >"$out/$run.program.log" 2>&1 &
    pid=$!
    win=
    limit=$(($(now_ms) + 120000))
    while [ -z "$win" ]; do
        # A program that ended shows no window later: say so at once, with
        # what its end leaves to tell a broken display from a broken program.
        if ! running "$pid"; then
            rc=0
            wait "$pid" || rc=$?
            if xdpyinfo >/dev/null 2>&1; then x=answers; else x="does not answer"; fi
            fail "$run: the program ended (exit $rc) before its window showed; the X server $x"
        fi
        [ "$(now_ms)" -lt "$limit" ] || fail "$run: no window"
        sleep 0.1
        win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    done
    xprop -spy -id "$win" _NET_WM_STATE 2>&1 | "$clocks" -stamp >"$out/$run.state" &
    spy=$!
    xdotool windowactivate "$win" 2>/dev/null
    wait_for 30 focused || fail "$run: the window does not get the focus"
    say "$run" window "$win"
}

# type RUN DIGITS: enters the duration and starts the run with Enter.
type_and_run() {
    for digit in $(echo "$2" | sed 's/./& /g'); do
        xdotool key "$digit"
    done
    say "$1" enter-before
    xdotool key Return
    say "$1" enter-after
}

# sleep_machine RUN SECONDS: ACPI S3, woken by the machine's RTC alarm.
sleep_machine() {
    echo deep >/sys/power/mem_sleep || fail "no deep sleep"
    say "$1" suspend
    rtcwake -m mem -s "$2" >"$out/$1.rtcwake.log" 2>&1 || fail "$1: rtcwake failed"
    say "$1" resumed
}

# wait_alarm RUN DURATION: until the window goes on top, for at most the
# run's duration and half a minute more from now.
wait_alarm() {
    wait_for $(($2 + 30)) above || say "$1" no-alarm
    say "$1" alarm-seen
}

stop() {
    kill "$pid" "$spy" 2>/dev/null
    wait "$pid" 2>/dev/null
    say "$run" stopped
}

at_ms() {
    until [ "$(now_ms)" -ge "$1" ]; do sleep 0.02; done
}

# A: a short run whose time passes while the machine sleeps.
start short
type_and_run short "$SHORT_DIGITS"
at_ms $(($(now_ms) + SHORT_SUSPEND_AFTER * 1000))
sleep_machine short "$SHORT_SLEEP"
wait_alarm short "$SHORT_SECONDS"
stop

# B: a longer run that goes on after the resume; its display is pictured
# for a few seconds from the resume on.
start long
type_and_run long "$LONG_DIGITS"
at_ms $(($(now_ms) + LONG_SUSPEND_AFTER * 1000))
sleep_machine long "$LONG_SLEEP"
"$disk/shooter" "$win" "$out/long" "$SHOTS_AFTER_RESUME" || say long no-pictures
wait_alarm long "$LONG_SECONDS"
stop

# C: the reference, without a sleep: the same program counting the long
# run's whole time, pictured many times a second, so that the host can
# name each picture of the long run by the time it shows.
start reference
type_and_run reference "$LONG_DIGITS"
"$disk/shooter" "$win" "$out/reference" $((LONG_SECONDS + 30)) above || say reference no-pictures
wait_alarm reference "$LONG_SECONDS"
stop

finish
