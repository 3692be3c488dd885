# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154 # root, py and BENCH_RUN come from run.sh
# The benchmark's private desktop: the one the desktop tests run on
# (tests/harness/xsession.py: Xvfb, openbox, a session D-Bus with the AT-SPI
# bus, PulseAudio whose default sink is a null sink called "rec"), held open
# while run.sh measures. Sourced by run.sh, which sets $root, $py and $BENCH_RUN.

desktop_start() {
    local exports=$BENCH_RUN/desktop.env
    # A 20 ms keep-alive stream, as the bench's figures have always been taken with.
    "$py" "$root/tests/harness/xsession.py" --screen 1280x1024 --keepalive-ms 20 \
        --exports "$exports" </dev/null >"$BENCH_RUN/logs/desktop.log" 2>&1 &
    BENCH_DESKTOP_PID=$!
    for _ in $(seq 300); do
        [[ -s $exports ]] && break
        kill -0 "$BENCH_DESKTOP_PID" 2>/dev/null || break
        sleep 0.1
    done
    if [[ ! -s $exports ]]; then
        echo "bench: the desktop did not start:" >&2
        tail -5 "$BENCH_RUN/logs/desktop.log" >&2
        return 1
    fi
    # Nothing of the caller's session may reach the peers or the program.
    unset XDG_SESSION_TYPE WAYLAND_DISPLAY SESSION_MANAGER QT_QPA_PLATFORM XAUTHORITY
    # shellcheck source=/dev/null
    source "$exports"
    export LC_ALL=C.UTF-8
    # Let the window manager and the buses settle before anything is timed.
    sleep 0.5
}

# Closes the desktop: everything it started and whatever those started in
# turn (bus-activated services, the programs the steps launched).
desktop_stop() {
    [[ -n "${BENCH_DESKTOP_PID:-}" ]] || return 0
    kill -TERM "$BENCH_DESKTOP_PID" 2>/dev/null || true
    wait "$BENCH_DESKTOP_PID" 2>/dev/null || true
    BENCH_DESKTOP_PID=
}
