#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages listed in the given files of scripts/packages/
# that are not installed yet. Safe to run again: it does nothing when all are there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Several lists name the same package; each is asked for once.
wanted=()
declare -A listed=()
for list in "$@"; do
    while read -r pkg _; do
        [[ -z "$pkg" || "$pkg" == \#* || -n "${listed[$pkg]:-}" ]] && continue
        listed[$pkg]=1
        wanted+=("$pkg")
    done <"$here/packages/$list.txt"
done

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == installed ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

# Whoever is root can install them; this says how, and stops.
by_hand() {
    {
        echo "Missing Debian packages: ${missing[*]}"
        echo "$1: as root, run"
        echo "    apt-get update && apt-get install --no-install-recommends ${missing[*]}"
        echo "and then this again."
    } >&2
    exit 1
}

if [[ $(id -u) -eq 0 ]]; then
    as_root=(env)
elif ! command -v sudo >/dev/null; then
    by_hand "There is no sudo here to install them with"
elif sudo -n true 2>/dev/null; then
    as_root=(sudo env)
elif [[ ! -t 0 ]] || ! { : </dev/tty; } 2>/dev/null; then
    # sudo would ask for a password, and there is no one at a terminal to
    # type it (a script, a CI job): asking would fail or wait for ever.
    by_hand "sudo wants a password and there is no terminal to type it on"
elif echo "Installing ${missing[*]} needs root: sudo asks for your password." >&2 &&
    sudo -v; then
    # The password typed now covers the apt-get runs below.
    as_root=(sudo env)
else
    # sudo has said why (wrong password, or no rights for this user).
    by_hand "sudo did not let $(id -un) install them"
fi
as_root+=(DEBIAN_FRONTEND=noninteractive)
echo "Installing: ${missing[*]}"

# dpkg reports every package it unpacks and sets up, whatever apt-get's -qq
# says: a thousand lines nobody reads unless something fails.
log=$(mktemp "${TMPDIR:-/tmp}/corvana-deps.XXXXXX")
apt=(apt-get -o DPkg::Lock::Timeout=600 -o Dpkg::Progress-Fancy=0 -o APT::Color=0)
start=$SECONDS
if ! { "${as_root[@]}" "${apt[@]}" update -qq &&
    "${as_root[@]}" "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"; } \
    >"$log" 2>&1; then
    echo "apt-get failed; the end of its log ($log):" >&2
    tail -n 40 "$log" >&2
    by_hand "They could not be installed"
fi
new=$(grep -c '^Setting up ' "$log" || true)
echo "Installed ${#missing[@]} packages ($new with what they need) in $((SECONDS - start)) s."
rm -f "$log"
