#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Started where no display can be opened, the timer says so in one line and
# exits 1, instead of Qt's plugin text and an abort; a platform that needs no
# display (offscreen) still starts.
set -uo pipefail
program=${1:?usage: no-display.sh CORVANA_TIMER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# Nothing of the caller's desktop, but the sanitizers' settings of a sanitized run.
base=(PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$work")
for var in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    [[ -n "${!var:-}" ]] && base+=("$var=${!var}")
done

# An X display number that nothing serves: no socket, in the file system or
# the abstract namespace.
dead=6100
while [[ -e /tmp/.X11-unix/X$dead ]] || grep -q "@/tmp/.X11-unix/X$dead\$" /proc/net/unix; do
    dead=$((dead + 1))
done

# tag | environment | the line expected on stderr (its start, where it ends
# in "...") | arguments
rows=(
    "nothing set||cannot open a display: DISPLAY is not set and WAYLAND_DISPLAY is not set"
    "X display answers nothing|DISPLAY=:$dead|cannot open a display: X display \":$dead\" cannot be opened and WAYLAND_DISPLAY is not set"
    "Wayland display answers nothing|WAYLAND_DISPLAY=wayland-none|cannot open a display: DISPLAY is not set and Wayland display \"$work/wayland-none\" cannot be opened"
    "neither answers|DISPLAY=:$dead WAYLAND_DISPLAY=wayland-none|cannot open a display: X display \":$dead\" cannot be opened and Wayland display \"$work/wayland-none\" cannot be opened"
    "xcb chosen|QT_QPA_PLATFORM=xcb DISPLAY=:$dead|cannot open a display: X display \":$dead\" cannot be opened"
    "wayland chosen, default socket|QT_QPA_PLATFORM=wayland|cannot open a display: Wayland display \"$work/wayland-0\" cannot be opened"
    # What the user set is shown escaped, as the durations are: an escape
    # sequence in it would reach the terminal.
    "an escape sequence in DISPLAY|DISPLAY=$'\e[2J':$dead|cannot open a display: X display \"\\x1b[2J:$dead\" cannot be opened and WAYLAND_DISPLAY is not set"
    "an escape sequence in -display||cannot open a display: X display \"\\x1b]0;x\\x07:$dead\" cannot be opened and WAYLAND_DISPLAY is not set|-display $'\e]0;x\a':$dead"
    "letters in DISPLAY, in UTF-8|LANG=C.UTF-8 DISPLAY=écran:$dead|cannot open a display: X display \"écran:$dead\" cannot be opened and WAYLAND_DISPLAY is not set"
    "an escape sequence in WAYLAND_DISPLAY|WAYLAND_DISPLAY=$'\e[2J'|cannot open a display: DISPLAY is not set and Wayland display \"$work/\\x1b[2J\" cannot be opened"
    # A platform Qt does not have: one line, not Qt's text and an abort.
    "-platform bogus||no Qt platform 'bogus' is installed (Qt has ...|-platform bogus"
    "QT_QPA_PLATFORM=bogus|QT_QPA_PLATFORM=bogus|no Qt platform 'bogus' is installed (Qt has ..."
)
for row in "${rows[@]}"; do
    IFS='|' read -r tag vars want args <<<"$row"
    # The row's variables and arguments are separate words, with $'...'
    # and \u escapes in them.
    eval "vars=($vars) args=($args)"
    env -i "${base[@]}" "${vars[@]}" \
        timeout 10 "$program" "${args[@]}" >"$work/out" 2>"$work/err"
    rc=$?
    err=$(cat "$work/err")
    if [[ "$want" == *... ]]; then
        want=${want%...}
        err=${err:0:$((${#want} + 15))}
    fi
    if [[ $rc -ne 1 || "$err" != "corvana-timer: $want" || -s "$work/out" ]]; then
        echo "FAIL $tag: expected exit 1 and the one line 'corvana-timer: $want'," \
            "saw exit $rc, stderr: $(cat "$work/err") stdout: $(cat "$work/out")" >&2
        failures=$((failures + 1))
    fi
done

# Chosen in the environment or on Qt's command line, offscreen needs no display.
env -i "${base[@]}" QT_QPA_PLATFORM=offscreen "$program" >/dev/null 2>"$work/by-env" &
by_env=$!
env -i "${base[@]}" "$program" -platform offscreen >/dev/null 2>"$work/by-arg" &
by_arg=$!
sleep 1
for run in by-env:$by_env by-arg:$by_arg; do
    if ! kill "${run#*:}" 2>/dev/null; then
        echo "FAIL offscreen ${run%:*}: expected the timer to run, it ended: $(cat "$work/${run%:*}")" >&2
        failures=$((failures + 1))
    fi
done
wait

[[ $failures -eq 0 ]] || exit 1
echo "no display: ${#rows[@]} refusals and 2 offscreen starts as expected"
