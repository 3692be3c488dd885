#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the whole project with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test there, the fuzz test included.
# The Windows program is left out: it is cross-built by mingw-w64, not by
# this compiler, and the ordinary build's Wine tests have run it already.
#
#   scripts/test-sanitized.sh [ctest arguments...]
#
# Extra ctest arguments come from the command line or from CTEST_ARGS, e.g.
#   CTEST_ARGS="-LE desktop" scripts/test-sanitized.sh
# Environment: BUILD_DIR (default build-asan), CORVANA_FUZZ_SECONDS (default 60),
# CORVANA_TEST_AREAS (the lists in scripts/packages/ to install, default all
# but bench, as scripts/test.sh does).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-asan}

if [[ -n "${CORVANA_TEST_AREAS+set}" ]]; then
    read -ra areas <<<"$CORVANA_TEST_AREAS"
else
    areas=()
    for list in "$root"/scripts/packages/*.txt; do
        area=$(basename "$list" .txt)
        [[ "$area" == bench ]] || areas+=("$area")
    done
fi
for area in "${areas[@]}"; do
    [[ -f "$root/scripts/packages/$area.txt" ]] || {
        echo "test-sanitized.sh: no package list scripts/packages/$area.txt" >&2
        exit 2
    }
done
# The sanitized build needs clang whatever else was asked for.
"$root/scripts/deps.sh" build sanitize "${areas[@]}"

# Debug keeps the release hardening (_FORTIFY_SOURCE) out of the way of the
# sanitizers' own checks; -O1 keeps the long runs and the fuzzer quick.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja --no-warn-unused-cli \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$sanitize -O1" \
    -DCMAKE_C_COMPILER=clang \
    -DCMAKE_C_FLAGS="$sanitize -O1" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
    -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
    -DCMAKE_MODULE_LINKER_FLAGS="$sanitize" \
    -DCORVANA_FUZZ_SECONDS="${CORVANA_FUZZ_SECONDS:-60}" \
    -DCORVANA_WINE_TESTS=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build"

# The desktop tests' harness hands these three to the program it starts on a
# private desktop, whose environment it makes afresh; on an X display it adds
# strict_string_checks=0, since libxkbcommon-x11 would trip it at every start
# (tests/harness/program.py says how).
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
# Only leaks inside third-party libraries are suppressed; see the file. The
# sanitizers end an option's value at a space or a colon unless it is quoted,
# and a checkout may be anywhere ("/tmp/my timers").
suppressions=$root/tests/fuzz/lsan.supp
if [[ "$suppressions" == *\'* ]]; then
    quoted="\"$suppressions\""
else
    quoted="'$suppressions'"
fi
export LSAN_OPTIONS="suppressions=$quoted:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Twice as many tests as cores: most wait on real time (see tests/CMakeLists.txt).
# shellcheck disable=SC2086 # CTEST_ARGS is a list of words on purpose
ctest --test-dir "$build" --output-on-failure -j "$((2 * $(nproc)))" ${CTEST_ARGS:-} "$@"
