# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Helpers for the packaging checks; sourced, not run.

# A command that fails unchecked ends the script (set -e): say which, and
# where, rather than end in silence.
set -E
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO: \`$BASH_COMMAND\` exited with status $?" >&2' ERR

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# CTest counts exit code 77 as skipped (SKIP_RETURN_CODE).
skip() {
    echo "SKIP: $*" >&2
    exit 77
}

need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null ||
            fail "'$tool' is not installed; scripts/deps.sh packaging installs it"
    done
}

# Runs the script $1 again, with --inside before the rest of the arguments,
# in a mount namespace of its own, whose mounts never reach the system's. A
# chroot's root is no mount point, and its propagation cannot be made private:
# there the namespace keeps it as it is, and the script goes on only where no
# mount is shared with the system. Skips where no namespace can be made.
in_mount_namespace() {
    local script=$1 propagation
    shift
    for propagation in private unchanged; do
        if unshare -m --propagation "$propagation" true 2>/dev/null; then
            [[ $propagation == private ]] || ! grep -q ' shared:' /proc/self/mountinfo ||
                skip "the mounts here are shared with the system's: no mounts of its own"
            exec unshare -m --propagation "$propagation" "$script" --inside "$@"
        fi
    done
    skip "cannot make a mount namespace"
}

app_id=org.corvana.Timer
icon_sizes=(16 24 32 48 64 72 96 128)

# Every file an install under the prefix $1 should hold, sorted.
expected_files() {
    local prefix=$1 size
    {
        echo "$prefix/bin/corvana-timer"
        echo "$prefix/share/applications/$app_id.desktop"
        echo "$prefix/share/metainfo/$app_id.metainfo.xml"
        echo "$prefix/share/doc/corvana-timer/changelog.gz"
        echo "$prefix/share/doc/corvana-timer/copyright"
        echo "$prefix/share/man/man1/corvana-timer.1.gz"
        echo "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg"
        for size in "${icon_sizes[@]}"; do
            echo "$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
        done
    } | LC_ALL=C sort
}

# Compares the sorted file list $2 with what expected_files says for prefix $1.
check_file_list() {
    local prefix=$1 actual=$2
    local diffs
    if ! diffs=$(diff <(expected_files "$prefix") "$actual"); then
        fail "installed files differ from the expected ones ('<' expected but missing, '>' there but not expected):
$diffs"
    fi
}

# Each hicolor PNG must be as big as the folder it is in says; $1 is the root
# the icon folders are under.
check_icon_sizes() {
    local root=$1 size png seen
    for size in "${icon_sizes[@]}"; do
        png=$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png
        seen=$(file -b "$png")
        [[ "$seen" == "PNG image data, $size x $size, 8-bit/color RGBA,"* ]] ||
            fail "$png: expected a $size x $size RGBA PNG, saw: $seen"
    done
}

# Starts Xvfb on a free display; sets DISPLAY and xvfb_pid. $1 is a scratch
# folder for the display number.
start_xvfb() {
    local work=$1 tries
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for ((tries = 0; tries < 100; tries++)); do
        [[ -s "$work/display" ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
        sleep 0.1
    done
    [[ -s "$work/display" ]] || fail "Xvfb gave no display number within 10 s"
    DISPLAY=:$(head -n1 "$work/display")
    export DISPLAY
}

# Sends SIGTERM to the process $1, then SIGKILL if it is still there after 5 s.
stop_process() {
    local pid=$1 tries
    [[ -n "$pid" ]] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for ((tries = 0; tries < 50; tries++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# cmake --install and cpack write their list of files into the build tree,
# where scripts/uninstall.sh reads the user's own install from. keep_manifest
# BUILD WORK sets it aside in the scratch folder WORK; put_back_manifest
# returns it (or removes the test's list if there was none).
keep_manifest() {
    kept_manifest=$1/install_manifest.txt kept_copy=$2/install_manifest.kept
    [[ ! -e "$kept_manifest" ]] || cp -p "$kept_manifest" "$kept_copy"
}

put_back_manifest() {
    [[ -n "${kept_manifest:-}" ]] || return 0
    if [[ -e "$kept_copy" ]]; then
        cp -p "$kept_copy" "$kept_manifest"
    else
        rm -f "$kept_manifest"
    fi
}
