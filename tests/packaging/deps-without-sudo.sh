#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/deps.sh run by an ordinary user who cannot install through sudo:
# there is none, it refuses the user, or it wants a password and there is no
# terminal to type it on. Each time deps.sh names what is missing (once,
# though two lists name it) and the apt-get command to run as root, and fails
# without asking sudo to run apt-get. Where sudo lets the user in (without a
# password, or with one typed at a terminal) it installs through it.
# sudo and apt-get are stand-ins that behave as the real ones do for such a
# user; nothing is installed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
root=$(cd "$here/../.." && pwd)
need dpkg-query setpriv setsid script timeout

# A package no test machine needs: a list of it alone is never satisfied.
missing=hello
status=$(dpkg-query -W -f='${db:Status-Status}' "$missing" 2>/dev/null || true)
[[ "$status" != installed ]] || skip "$missing is installed here"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts/packages" "$work/bin" "$work/tmp"
cp "$root/scripts/deps.sh" "$work/scripts/"
echo "$missing" >"$work/scripts/packages/probe.txt"
printf '# the same package again\n%s\n' "$missing" >"$work/scripts/packages/again.txt"
# Only the tools the script needs: no real sudo or apt-get to reach by mistake.
for tool in bash cat dirname dpkg-query env grep id mktemp rm tail true; do
    ln -s "$(type -P "$tool")" "$work/bin/$tool"
done

# The stand-ins note every call in calls.log.
cat >"$work/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $*" >>"$TMPDIR/calls.log"
[[ " $* " != *" install "* ]] || echo "Setting up ${*: -1} (1.0) ..."
EOF
# Not in the sudoers file: sudo says so, whatever it is asked.
cat >"$work/sudo-refuses" <<'EOF'
#!/bin/bash
echo "sudo $*" >>"$TMPDIR/calls.log"
echo "$(id -un) is not in the sudoers file.  This incident will be reported." >&2
exit 1
EOF
# In the sudoers file with a password: -n refuses, anything else reads the
# password from the terminal, as sudo does (not from stdin).
cat >"$work/sudo-password" <<'EOF'
#!/bin/bash
echo "sudo $*" >>"$TMPDIR/calls.log"
if [[ $1 == -n ]]; then
    echo "sudo: a password is required" >&2
    exit 1
fi
if [[ ! -e "$TMPDIR/sudo.ok" ]]; then
    if ! { exec 3<>/dev/tty; } 2>/dev/null; then
        echo "sudo: a terminal is required to read the password; either use the -S option to read from standard input or configure an askpass helper" >&2
        exit 1
    fi
    printf '[sudo] password for %s: ' "$(id -un)" >&3
    read -r password <&3
    [[ $password == secret ]] || { echo "sudo: 1 incorrect password attempt" >&2; exit 1; }
    : >"$TMPDIR/sudo.ok"
fi
[[ $1 == -v ]] || exec "$@"
EOF
# NOPASSWD: everything runs.
cat >"$work/sudo-allows" <<'EOF'
#!/bin/bash
echo "sudo $*" >>"$TMPDIR/calls.log"
[[ $1 != -n ]] || shift
exec "$@"
EOF
chmod -R a+rX "$work"
chmod a+x "$work"/apt-get "$work"/sudo-*
chown -R "$(id -u)" "$work/tmp"

as_user=()
if [[ $(id -u) -eq 0 ]]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chown nobody "$work/tmp"
fi

# run SUDO TERMINAL: deps.sh with the stand-in SUDO (or none), on a terminal of
# its own that is sent the password ("tty") or with no terminal at all
# ("none"); sets rc, and leaves deps.sh's output in out and err.
run() {
    local sudo=$1 terminal=$2
    rm -f "$work/bin/sudo" "$work/bin/apt-get" "$work/tmp/"*
    [[ $sudo == none ]] || ln -s "$work/sudo-$sudo" "$work/bin/sudo"
    ln -s "$work/apt-get" "$work/bin/apt-get"
    local cmd=("${as_user[@]}" env -i PATH="$work/bin" TMPDIR="$work/tmp"
        "$work/bin/bash" "$work/scripts/deps.sh" probe again)
    rc=0
    if [[ $terminal == tty ]]; then
        # script gives it a terminal as its controlling one and its stdin,
        # and passes the password on to it.
        printf 'secret\n' | timeout 60 script -qec "$(printf '%q ' "${cmd[@]}") \
            >'$work/out' 2>'$work/err'" /dev/null >/dev/null || rc=$?
    else
        timeout 60 setsid -w "${cmd[@]}" </dev/null >"$work/out" 2>"$work/err" || rc=$?
    fi
    [[ $rc -ne 124 ]] || fail "$sudo sudo, terminal $terminal: deps.sh still ran after 60 s"
    touch "$work/tmp/calls.log"
}

want="    apt-get update && apt-get install --no-install-recommends $missing"
rows=(
    # stand-in sudo, terminal, what it must say beside the command for root
    "none none There is no sudo here"
    "refuses tty is not in the sudoers file"
    "password none there is no terminal to type it on"
)
for row in "${rows[@]}"; do
    read -r sudo terminal said <<<"$row"
    what="$sudo sudo, terminal $terminal"
    run "$sudo" "$terminal"
    err=$(cat "$work/err")
    [[ $rc -ne 0 ]] || fail "$what: expected deps.sh to fail, it exited 0: $err"
    grep -q "command not found" <<<"$err" && fail "$what: expected no missing command, saw: $err"
    grep -qxF "$want" <<<"$err" || fail "$what: expected the command '$want', saw: $err"
    grep -qxF "Missing Debian packages: $missing" <<<"$err" ||
        fail "$what: expected the missing package named once, saw: $err"
    grep -qF "$said" <<<"$err" || fail "$what: expected '$said' in: $err"
    grep -q apt-get "$work/tmp/calls.log" &&
        fail "$what: expected no apt-get run, saw: $(cat "$work/tmp/calls.log")"
    echo "$what (exit $rc): $(grep -F "$said" <<<"$err" | head -n1)"
done

rows=(
    # stand-in sudo, terminal
    "allows none"
    "password tty"
)
for row in "${rows[@]}"; do
    read -r sudo terminal <<<"$row"
    what="$sudo sudo, terminal $terminal"
    run "$sudo" "$terminal"
    [[ $rc -eq 0 ]] || fail "$what: expected deps.sh to install, it exited $rc: $(cat "$work/err")"
    grep -qx "sudo env DEBIAN_FRONTEND=noninteractive apt-get .* install .* $missing" \
        "$work/tmp/calls.log" ||
        fail "$what: expected apt-get install through sudo, saw: $(cat "$work/tmp/calls.log")"
    echo "$what: $(tail -n1 "$work/out")"
done
