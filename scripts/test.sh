#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds everything and runs every test: the
# ordinary build first, then the same tests and the fuzzer under the address
# and undefined-behaviour sanitizers.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
areas=()
for list in "$root"/scripts/packages/*.txt; do
    area=$(basename "$list" .txt)
    [[ "$area" == bench ]] || areas+=("$area")
done
"$root/scripts/deps.sh" "${areas[@]}"

# Twice as many tests as cores: most wait on real time (see tests/CMakeLists.txt).
jobs=$((2 * $(nproc)))
# The tests on, whatever scripts/run.sh left in the same build directory, and
# warnings as errors, in the Linux build and the Windows one inside it, so
# that the tree stays free of them.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCORVANA_BUILD_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$root/build"
# A red test in one half must not hide what the other half finds: both run,
# and the command fails if either did.
status=0
(cd "$root/build" && ctest --output-on-failure -j "$jobs") || status=1

if [[ -x "$root/scripts/test-sanitized.sh" ]]; then
    "$root/scripts/test-sanitized.sh" || status=1
fi
if [[ $status -ne 0 ]]; then
    echo "test.sh: some tests failed; the lists above say which (and" \
        "build/Testing/Temporary/LastTest.log and build-asan/Testing/Temporary/LastTest.log keep the runs)" >&2
fi
exit "$status"
