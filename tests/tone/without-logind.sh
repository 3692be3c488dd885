#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a tone test as in a container or chroot: without systemd's run-time
# folders (/run/systemd/seats, sessions, users), hidden here in a mount
# namespace of its own. Where no namespace can be made, the test is skipped.
#
#   without-logind.sh TEST_PROGRAM [ARGUMENTS...]
set -eu
[ -d /run/systemd ] || exec "$@"
if [ "$(id -u)" -eq 0 ]; then as=-m; else as=-rm; fi
unshare $as true 2>/dev/null || {
    echo "SKIP: cannot make a mount namespace to hide /run/systemd in" >&2
    exit 77
}
exec unshare $as --propagation private sh -c \
    'mount -t tmpfs corvana-no-seats /run/systemd && exec "$@"' without-logind "$@"
