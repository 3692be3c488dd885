#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/deps.sh run by an ordinary user on a machine without sudo: it names
# what is missing (once, though two lists name it) and the apt-get command to
# run as root, and fails, without trying to install anything.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
root=$(cd "$here/../.." && pwd)
need dpkg-query setpriv

# A package no test machine needs: a list of it alone is never satisfied.
missing=hello
status=$(dpkg-query -W -f='${db:Status-Status}' "$missing" 2>/dev/null || true)
[[ "$status" != installed ]] || skip "$missing is installed here"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts/packages" "$work/bin"
cp "$root/scripts/deps.sh" "$work/scripts/"
echo "$missing" >"$work/scripts/packages/probe.txt"
printf '# the same package again\n%s\n' "$missing" >"$work/scripts/packages/again.txt"
# Only the tools the script needs: no sudo, and no apt-get to reach by mistake.
for tool in bash env dirname id dpkg-query; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
chmod -R a+rX "$work"

as_user=()
[[ $(id -u) -ne 0 ]] || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
rc=0
"${as_user[@]}" env -i PATH="$work/bin" "$work/bin/bash" "$work/scripts/deps.sh" probe again \
    >"$work/out" 2>"$work/err" || rc=$?
[[ $rc -ne 0 ]] || fail "expected deps.sh to fail, it exited 0: $(cat "$work/err")"
grep -q "command not found" "$work/err" && fail "expected no missing command, saw: $(cat "$work/err")"
want="    apt-get update && apt-get install --no-install-recommends $missing"
grep -qxF "$want" "$work/err" || fail "expected the command '$want', saw: $(cat "$work/err")"
grep -qxF "Missing Debian packages: $missing" "$work/err" ||
    fail "expected the missing package named once, saw: $(cat "$work/err")"
echo "deps.sh without sudo (exit $rc): $(head -n1 "$work/err")"
