#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The benchmark: corvana-timer against KTimer, GNOME Clocks and a one-label
# Qt program, on a private Xvfb desktop. Prints a table and writes it to
# bench/RESULTS.md.
#
#   bench/run.sh [--long] [--runs N] [--window SECONDS] [--skip STEP,...] [--out FILE]
#
#   --long     also time 10-minute runs, idle and loaded (adds over 3 hours)
#   --runs     runs per figure: start-up runs per program, timed alarms of
#              each kind, alarms whose tones are recorded (default 15 for
#              start-up and 10 for the others; at least 10)
#   --window   seconds of each idle-cost measurement (default 30)
#   --skip     steps to leave out: startup, rest, paint, exact, respond, tone
#   --out      where the table goes (default bench/RESULTS.md)
#   --note     a line on what else the machine was doing, for the table
#
# On a shared machine, taskset -c CORES bench/run.sh keeps the desktop, the
# programs and the load of the loaded runs on cores of their own.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${BENCH_BUILD:-$root/build-bench}
durations=5,60
runs=
window=30
skip=,
note=
results=$here/RESULTS.md
invocation=bench/run.sh
(($#)) && invocation+=$(printf ' %q' "$@")
while (($#)); do
    case $1 in
    --long) durations=5,60,600 ;;
    --runs) runs=$2; shift ;;
    --window) window=$2; shift ;;
    --skip) skip=,$2,; shift ;;
    --out) results=$(realpath -m "$2"); shift ;;
    --note) note=$2; shift ;;
    -h | --help) sed -n '3,20p' "$0"; exit 0 ;;
    *) echo "bench: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

bash "$root/scripts/deps.sh" build bench

echo "== building (Release) in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANA_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" corvana-timer >/dev/null
cmake -S "$here/floor" -B "$build/floor" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build/floor" >/dev/null

mkdir -p "$here/work"
BENCH_RUN=$here/work/run-$(date +%Y%m%d-%H%M%S)
mkdir -p "$BENCH_RUN"
date '+%Y-%m-%d %H:%M %Z' >"$BENCH_RUN/started"
cut -d' ' -f1-3 /proc/loadavg >"$BENCH_RUN/load-start"
taskset -cp $$ | sed 's/.*: //' >"$BENCH_RUN/cores"
printf '%s\n' "$note" >"$BENCH_RUN/note"
git -C "$root" describe --always --dirty >"$BENCH_RUN/revision" 2>/dev/null || echo "not committed yet" >"$BENCH_RUN/revision"
py=/usr/bin/python3 # Debian's, for python3-xlib, python3-gi and pyatspi
# shellcheck source=bench/desktop.sh
source "$here/desktop.sh"
trap desktop_stop EXIT
trap 'exit 130' INT TERM
echo "== desktop"
mkdir -p "$BENCH_RUN/logs"
desktop_start
echo "   DISPLAY=$DISPLAY, records in $BENCH_RUN"

export BENCH_BUILD=$build
# The tools end what they launch with the harness's stop_group (tests/harness).
export PYTHONPATH=$root/tests${PYTHONPATH:+:$PYTHONPATH}
cd "$here/tools"
status=0
step() {
    local name=$1
    shift
    if [[ $skip == *",$name,"* ]]; then return 0; fi
    echo "== $name"
    echo "$name: $*" >>"$BENCH_RUN/commands.txt"
    if ! "$py" "$@" --out "$BENCH_RUN/$name.json" 2>"$BENCH_RUN/logs/$name.err"; then
        echo "   $name failed:" >&2
        tail -5 "$BENCH_RUN/logs/$name.err" >&2
        status=1
    fi
}

peers=(corvana-timer qt-floor ktimer gnome-clocks)
step startup startup.py --runs "${runs:-15}" --warmup 2 "${peers[@]}"
step rest rest.py --window "$window" "${peers[@]}"
step paint paint.py --window "$window"
step exact exact.py --runs "${runs:-10}" --durations "$durations" --frozen 12:2:5
step respond respond.py --seconds 10
step tone tone.py --runs "${runs:-10}" --ticks 8

desktop_stop
cut -d' ' -f1-3 /proc/loadavg >"$BENCH_RUN/load-end"
"$py" report.py --run "$BENCH_RUN" --invocation "$invocation" --build "$build" \
    --results "$results"
exit $status
