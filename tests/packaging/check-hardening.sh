#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the built program for the protection cmake/Hardening.cmake asks for:
# a PIE, full RELRO (GNU_RELRO and BIND_NOW), the stack protector; and, on
# the probe built with the same flags, fortified libc calls.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
program=${1:?usage: check-hardening.sh PROGRAM PROBE FORTIFIED}
probe=${2:?usage: check-hardening.sh PROGRAM PROBE FORTIFIED}
fortified=${3:?usage: check-hardening.sh PROGRAM PROBE FORTIFIED}
need readelf

header=$(readelf -hW "$program")
dynamic=$(readelf -dW "$program")
segments=$(readelf -lW "$program")
symbols=$(readelf --dyn-syms -W "$program")

type=$(awk '/^ *Type:/ {print $2}' <<<"$header")
[[ "$type" == DYN ]] || fail "PIE: expected ELF type DYN, saw '$type'"
flags1=$(grep 'FLAGS_1' <<<"$dynamic" || true)
[[ "$flags1" == *PIE* ]] || fail "PIE: expected DF_1_PIE in FLAGS_1, saw '${flags1:-no FLAGS_1}'"
[[ "$flags1" == *NOW* ]] || fail "BIND_NOW: expected NOW in FLAGS_1, saw '${flags1:-no FLAGS_1}'"
grep -q GNU_RELRO <<<"$segments" || fail "RELRO: expected a GNU_RELRO segment, saw none"
grep -q ' __stack_chk_fail' <<<"$symbols" ||
    fail "stack protector: expected a reference to __stack_chk_fail, saw none"

if [[ "$fortified" == ON ]]; then
    checked=$(readelf --dyn-syms -W "$probe" | grep -o '__[a-z]*_chk' | sort -u | tr '\n' ' ' || true)
    [[ "$checked" == *__snprintf_chk* ]] ||
        fail "_FORTIFY_SOURCE: expected the probe to call __snprintf_chk, saw '${checked:-no _chk calls}'"
fi
echo "$program: PIE, full RELRO and stack protector; _FORTIFY_SOURCE expected: $fortified"
