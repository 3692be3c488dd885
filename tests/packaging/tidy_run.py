# SPDX-License-Identifier: MIT
"""Runs CTest tests as CTest would, and names what they made in /tmp and left
there.

    tidy_run.py TESTS_JSON TEST...

TESTS_JSON is `ctest --show-only=json-v1`'s list. /tmp and the folders in it
are watched with fanotify while the tests run, and an entry counts only when
a process of the tests made it: others may use /tmp at the same time. The
servers that leave /tmp behind (X, D-Bus, Wine's) live long enough to be told
apart; a process that has ended by the time its entry is read cannot be, and
its entry goes unseen. Without fanotify (it needs root) /tmp is not watched,
and the run says so. Exit status 1 when a test fails or something they made
is left, with what was expected and what was seen."""

import ctypes
import json
import os
import select
import struct
import subprocess
import sys
import threading

FAN_CLOEXEC, FAN_NONBLOCK = 0x1, 0x2
FAN_REPORT_DIR_FID, FAN_REPORT_NAME = 0x400, 0x800
FAN_MARK_ADD = 0x1
FAN_MOVED_TO, FAN_CREATE, FAN_ONDIR = 0x80, 0x100, 0x40000000
FAN_EVENT_INFO_TYPE_DFID_NAME = 2
AT_FDCWD = -100
PR_SET_CHILD_SUBREAPER = 36
# The X servers' sockets: each server removes its own.
UNWATCHED = {".X11-unix"}

libc = ctypes.CDLL(None, use_errno=True)
libc.fanotify_mark.argtypes = [ctypes.c_int, ctypes.c_uint, ctypes.c_uint64, ctypes.c_int,
                               ctypes.c_char_p]


def handle_of(path):
    """The file handle fanotify names the folder path by."""
    buf = ctypes.create_string_buffer(8 + 128)
    struct.pack_into("=Ii", buf, 0, 128, 0)
    mount_id = ctypes.c_int()
    if libc.name_to_handle_at(AT_FDCWD, path.encode(), buf, ctypes.byref(mount_id), 0) != 0:
        return None
    size, kind = struct.unpack_from("=Ii", buf, 0)
    return struct.pack("=i", kind) + buf.raw[8:8 + size]


def parent_of(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rpartition(")")[2].split()[1])
    except (OSError, ValueError, IndexError):
        return None


class Watch:
    """Notes the entries that this process's descendants make in /tmp and in
    the folders /tmp holds when it starts."""

    def __init__(self):
        self.fd = libc.fanotify_init(FAN_CLOEXEC | FAN_NONBLOCK | FAN_REPORT_DIR_FID |
                                     FAN_REPORT_NAME, os.O_RDONLY)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "fanotify_init: " + os.strerror(ctypes.get_errno()))
        self.folders = {}
        for folder in ["/tmp"] + sorted(
                e.path for e in os.scandir("/tmp")
                if e.name not in UNWATCHED and e.is_dir(follow_symlinks=False)):
            key = handle_of(folder)
            mask = FAN_CREATE | FAN_MOVED_TO | FAN_ONDIR
            if key and libc.fanotify_mark(self.fd, FAN_MARK_ADD, mask, AT_FDCWD,
                                          folder.encode()) == 0:
                self.folders[key] = folder
            elif folder == "/tmp":
                raise OSError(ctypes.get_errno(), "fanotify_mark /tmp")
        self.made = set()
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def ours(self, pid):
        me = os.getpid()
        for _ in range(64):
            if pid == me:
                return True
            if pid is None or pid <= 1:
                return False
            pid = parent_of(pid)
        return False

    def read(self):
        while not self.stop.is_set():
            select.select([self.fd], [], [], 0.2)
            try:
                buf = os.read(self.fd, 65536)
            except BlockingIOError:
                continue
            at = 0
            while at + 24 <= len(buf):
                length, _, _, meta, _, _, pid = struct.unpack_from("=IBBHQii", buf, at)
                info = at + meta
                while info + 4 <= at + length:
                    kind, _, size = struct.unpack_from("=BBH", buf, info)
                    if kind == FAN_EVENT_INFO_TYPE_DFID_NAME and self.ours(pid):
                        handle_bytes, = struct.unpack_from("=I", buf, info + 12)
                        key = buf[info + 16:info + 20 + handle_bytes]
                        name = buf[info + 20 + handle_bytes:info + size].split(b"\0")[0]
                        folder = self.folders.get(key)
                        if folder and name.decode(errors="replace") not in UNWATCHED:
                            self.made.add(os.path.join(folder, os.fsdecode(name)))
                    info += max(size, 4)
                at += max(length, 24)

    def left(self):
        self.stop.set()
        self.thread.join()
        return sorted(p for p in self.made if os.path.lexists(p))


def run(test):
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    env = dict(os.environ)
    for pair in props.get("ENVIRONMENT", []):
        key, _, value = pair.partition("=")
        env[key] = value
    try:
        r = subprocess.run(test["command"], cwd=props.get("WORKING_DIRECTORY"), env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        out, status = r.stdout, r.returncode
    except subprocess.TimeoutExpired as e:
        out, status = e.output or b"", "no end within 300 s"
    # Servers the test started and left behind now end as children of this
    # process (the subreaper), whose parent would otherwise never reap them.
    try:
        while os.waitpid(-1, os.WNOHANG)[0]:
            pass
    except ChildProcessError:
        pass
    return out, status


def main():
    tests = {t["name"]: t for t in json.load(open(sys.argv[1]))["tests"]}
    missing = [n for n in sys.argv[2:] if n not in tests]
    if missing:
        print("FAIL: expected tests %s in this build, it has: %s"
              % (" ".join(missing), " ".join(sorted(tests))))
        return 1
    # Servers that leave their parent stay this process's descendants.
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    try:
        watch = Watch()
    except OSError as e:
        watch = None
        print("/tmp itself not watched (%s): only the tests' TMPDIR is checked" % e)
    for name in sys.argv[2:]:
        out, status = run(tests[name])
        if status != 0:
            sys.stdout.write(out.decode(errors="replace")[-3000:])
            print("\nFAIL: %s: expected exit status 0, saw %s; so what it left says nothing"
                  % (name, status))
            return 1
        print("%s passed" % name)
    if watch:
        left = watch.left()
        if left:
            print("FAIL: expected nothing the tests made in /tmp to be left, saw:\n  "
                  + "\n  ".join(left))
            return 1
        print("/tmp watched: nothing the tests made there is left")
    return 0


if __name__ == "__main__":
    sys.exit(main())
