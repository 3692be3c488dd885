# SPDX-License-Identifier: MIT
# A private desktop for the benchmark: Xvfb on a free display, openbox, a
# session D-Bus with the AT-SPI bus, and PulseAudio whose default sink is a
# null sink called "rec". Sourced by run.sh; everything it starts is marked
# with CORVANA_BENCH_RUN so desktop_stop can find and end it, and nothing else.

# Starts a command in its own process group and records its pid.
bg_start() {
    local log=$1
    shift
    setsid "$@" </dev/null >>"$log" 2>&1 &
    echo $! >>"$BENCH_RUN/pids"
    echo $!
}

desktop_start() {
    export CORVANA_BENCH_RUN=$BENCH_RUN
    mkdir -p "$BENCH_RUN/home" "$BENCH_RUN/xdg" "$BENCH_RUN/logs"
    chmod 700 "$BENCH_RUN/xdg"
    : >"$BENCH_RUN/pids"
    # Nothing the peers or the program find in the real home may change what
    # they load or how they look.
    export HOME=$BENCH_RUN/home
    export XDG_RUNTIME_DIR=$BENCH_RUN/xdg
    export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
    unset XDG_SESSION_TYPE WAYLAND_DISPLAY SESSION_MANAGER QT_QPA_PLATFORM
    export XAUTHORITY=$BENCH_RUN/xauthority
    export LANG=C.UTF-8 LC_ALL=C.UTF-8

    # The first display number with neither a socket nor a lock file; a
    # helper racing for the same one makes Xvfb fail, and the next is tried.
    local n=90 xpid
    while ((n < 200)); do
        if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
            : >"$XAUTHORITY"
            xauth -q -f "$XAUTHORITY" add ":$n" . "$(mcookie)"
            xpid=$(bg_start "$BENCH_RUN/logs/xvfb.log" Xvfb ":$n" -screen 0 1280x1024x24 \
                -nolisten tcp -auth "$XAUTHORITY" -noreset)
            local i
            for i in $(seq 100); do
                [[ -e /tmp/.X11-unix/X$n ]] && break
                kill -0 "$xpid" 2>/dev/null || break
                sleep 0.05
            done
            if kill -0 "$xpid" 2>/dev/null && [[ -e /tmp/.X11-unix/X$n ]]; then break; fi
        fi
        n=$((n + 1))
    done
    export DISPLAY=:$n
    xdpyinfo >/dev/null || {
        echo "bench: Xvfb did not start" >&2
        return 1
    }

    local bus=$BENCH_RUN/xdg/bus
    local dpid
    dpid=$(dbus-daemon --session --fork --nopidfile --address="unix:path=$bus" --print-pid)
    echo "$dpid" >>"$BENCH_RUN/pids"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$bus

    bg_start "$BENCH_RUN/logs/openbox.log" openbox --sm-disable >/dev/null
    # Started up front, as on a real desktop, so that no program's first
    # look at the accessibility status activates it in the middle of a
    # measurement. Accessibility itself stays off unless a step turns it on.
    bg_start "$BENCH_RUN/logs/at-spi.log" /usr/libexec/at-spi-bus-launcher --launch-immediately \
        >/dev/null

    bg_start "$BENCH_RUN/logs/pulse.log" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --disallow-exit --log-target=stderr \
        --load=module-native-protocol-unix \
        --load="module-null-sink sink_name=rec rate=48000 channels=1" >/dev/null
    local i
    for i in $(seq 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.05
    done
    pactl set-default-sink rec
    # A silent stream keeps the sink running, so its monitor's timeline has
    # no gaps and a recording's sample index is a clock.
    bg_start "$BENCH_RUN/logs/keepalive.log" pacat --playback --raw --format=s16le --rate=48000 \
        --channels=1 --latency-msec=20 /dev/zero >/dev/null

    # Let the window manager and the buses settle before anything is timed.
    for i in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
    sleep 0.5
}

# Ends every process that carries this run's mark: the ones started here and
# whatever they started in turn (bus-activated services, stray children).
desktop_stop() {
    [[ -n "${BENCH_RUN:-}" && -f "$BENCH_RUN/pids" ]] || return 0
    local pid
    while read -r pid; do
        kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
    done <"$BENCH_RUN/pids"
    sleep 0.3
    local marked
    for _ in 1 2 3; do
        marked=$(marked_pids)
        [[ -z "$marked" ]] && break
        # shellcheck disable=SC2086
        kill -TERM $marked 2>/dev/null || true
        sleep 0.3
    done
    marked=$(marked_pids)
    # shellcheck disable=SC2086
    [[ -n "$marked" ]] && kill -KILL $marked 2>/dev/null || true
    rm -f "$BENCH_RUN/pids"
}

# Pids whose environment holds this run's mark.
marked_pids() {
    local f pid
    for f in /proc/[0-9]*/environ; do
        pid=${f#/proc/}
        pid=${pid%/environ}
        [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
        if grep -qzxF "CORVANA_BENCH_RUN=$BENCH_RUN" "$f" 2>/dev/null; then
            echo "$pid"
        fi
    done
}
