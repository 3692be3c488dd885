#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A few tests of the build, run as in a chroot or a CI job (no
# XDG_RUNTIME_DIR, no session bus) with a /tmp of their own, which they must
# leave as they found it, but for the X servers' socket folder: no runtime
# folder Qt made, no socket of a session bus a library started, no Wine
# server folder, no screenshots of tests that passed.
#
#   leaves-tmp-clean.sh BUILD TEST...
#
# Each TEST is a CTest name, run with its command, folder and environment as
# CTest has them; the ones a fixture needs are named too. Skipped where no
# mount namespace can be made.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

if [[ ${1:-} != --inside ]]; then
    need unshare python3 ctest
    if [[ $(id -u) -eq 0 ]]; then as=-m; else as=-rm; fi
    # A chroot's root is no mount point, and its propagation cannot be made
    # private: there the namespace keeps it as it is (see below).
    for propagation in private unchanged; do
        unshare "$as" --propagation "$propagation" true 2>/dev/null &&
            exec unshare "$as" --propagation "$propagation" "${BASH_SOURCE[0]}" --inside "$@"
    done
    skip "cannot make a mount namespace for a /tmp of its own"
fi
shift
# A mount shared with the system would carry the new /tmp out of the namespace.
if grep -q ' shared:' /proc/self/mountinfo; then
    skip "the mounts here are shared with the system's: no /tmp of its own"
fi
build=$1
shift
mount -t tmpfs corvana-tmp /tmp
unset TMPDIR XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS

ctest --test-dir "$build" --show-only=json-v1 >/tmp/tests.json
python3 - /tmp/tests.json "$@" <<'EOF'
import json, os, subprocess, sys

tests = {t["name"]: t for t in json.load(open(sys.argv[1]))["tests"]}
os.unlink(sys.argv[1])
for name in sys.argv[2:]:
    if name not in tests:
        sys.exit("FAIL: no test %s in this build" % name)
    t = tests[name]
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    env = dict(os.environ)
    for pair in props.get("ENVIRONMENT", []):
        key, _, value = pair.partition("=")
        env[key] = value
    r = subprocess.run(t["command"], cwd=props.get("WORKING_DIRECTORY"), env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    if r.returncode != 0:
        sys.stdout.write(r.stdout.decode(errors="replace")[-3000:])
        sys.exit("FAIL: %s failed (exit %d), so what it left says nothing" % (name, r.returncode))
    print("%s passed" % name)
EOF

left=$(cd /tmp && find . -mindepth 1 -maxdepth 3 ! -path './.X11-unix*' -printf '%y %P\n' | sort)
[[ -z "$left" ]] || fail "the tests left in /tmp (d: a folder, s: a socket, f: a file):
$left"
echo "/tmp as it was after: $*"
