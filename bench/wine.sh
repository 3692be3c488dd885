#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Wake-ups and CPU of the Windows program counting down under Wine, beside a
# one-label Win32 program that updates its label once a second (the floor,
# bench/floor-win32), in one run on a private Wine desktop. Writes the
# section "Wake-ups under Wine" of bench/RESULTS.md, leaving the rest as it is.
#
#   bench/wine.sh [--runs N] [--window SECONDS] [--compare NAME=EXE ...] [--out FILE]
#
#   --runs     runs of each program, taking turns (default 10; at least 10)
#   --window   seconds each run watches (default 10)
#   --compare  another build of the Windows program, measured in the same
#              turns under NAME (an earlier revision, say)
#   --out      the results file whose section is written (default bench/RESULTS.md)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${BENCH_WINDOWS_BUILD:-$root/build-bench-windows}
runs=10
window=10
compare=()
results=$here/RESULTS.md
while (($#)); do
    case $1 in
    --runs) runs=$2; shift ;;
    --window) window=$2; shift ;;
    --compare) compare+=(--program "$2"); shift ;;
    --out) results=$(realpath -m "$2"); shift ;;
    -h | --help) sed -n '3,15p' "$0"; exit 0 ;;
    *) echo "bench: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

bash "$root/scripts/deps.sh" windows wine desktop

echo "== building the Windows program and the floor (Release) in $build"
toolchain=$root/cmake/mingw-w64-x86_64.cmake
# With its tests, for the probe the Wine desktop reads the window with.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCORVANA_BUILD_TESTS=ON >/dev/null
ninja -C "$build" corvana-timer corvana-probe >/dev/null
cmake -S "$here/floor-win32" -B "$build/floor-win32" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build/floor-win32" >/dev/null

mkdir -p "$here/work"
run=$here/work/wine-$(date +%Y%m%d-%H%M%S)
mkdir -p "$run"
echo "== measuring, records in $run"
export CORVANA_PROBE_EXE=$build/tests/win32/probe/corvana-probe.exe
# The shared test harness and the Wine tests' desktop.
export PYTHONPATH=$root/tests:$root/tests/win32${PYTHONPATH:+:$PYTHONPATH}
"${BENCH_PYTHON:-/usr/bin/python3}" "$here/tools/winewake.py" --runs "$runs" --window "$window" \
    --floor "$build/floor-win32/win32-floor.exe" \
    --program "corvana-timer=$build/win32/corvana-timer.exe" "${compare[@]}" \
    --revision "$(git -C "$root" describe --always --dirty 2>/dev/null || echo '?')" \
    --out "$run/wine.json" --markdown "$run/wine.md"
"${BENCH_PYTHON:-/usr/bin/python3}" "$here/tools/report.py" --section "$run/wine.md" \
    --results "$results"
