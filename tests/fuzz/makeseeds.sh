#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the hand-made seeds in corpus/. Opcodes (see timerharness.h):
# 00 key lo hi, 01 digit d, 02 enter, 03 run/stp, 04 clr, 05 sec n+1,
# 06 sec (n+1)*256, 07 beep n+1, 08 beep (n+1)*32, 09 top, 0a mute.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/corpus"

seed() { printf '%b' "$2" >"$1"; }

# 5 s run to its end, an alarm of 256 ticks, acknowledged.
seed short-alarm '\x01\x05\x02\x05\x09\x07\xff\x03'
# 99:99:99 to its end, then an alarm past the BlinkCount wrap.
seed longest-run '\x01\x09\x01\x09\x01\x09\x01\x09\x01\x09\x01\x09\x02\x06\xff\x06\xff\x06\xff\x06\xff\x06\xff\x06\xff\x08\xff\x03'
# CLR while the alarm sounds, then the acknowledging click and a new run.
seed clear-during-alarm '\x01\x02\x02\x05\x05\x07\x03\x04\x03\x01\x01\x02\x05\x00'
# Starts with nothing entered (warns), then with 0 entered, TOP and Mute.
seed zero-warnings '\x02\x03\x01\x00\x02\x09\x09\x0a'
# 1:30 stopped and restarted, TOP off and on during the run, muted alarm,
# then a new entry.
seed stop-restart '\x01\x01\x01\x03\x01\x00\x02\x05\x13\x03\x03\x05\x31\x09\x09\x0a\x05\xff\x07\x09\x03\x01\x04\x02'
# Raw key codes: '0' and Enter as keys, the numeric keypad, the top of the range.
seed raw-keys '\x00\x30\x00\x00\x39\x00\x00\x60\x00\x00\xff\xff\x00\x0d\x00\x05\x00'
# Alarms in a row whose flashing count wraps in the second one.
seed alarms-in-a-row '\x01\x01\x02\x05\x00\x08\xc6\x03\x02\x05\x00\x07\x3f\x03\x02\x05\x00\x07\x02\x03'
# A stopped run, then 0 entered and Enter: the warning must leave the state
# as it was (it once zeroed SecsLeft).
seed warning-after-stop '\x01\x01\x02\x03\x01\x00\x02'

# The duration fuzzer's seeds: positional arguments, NUL between them.
cd ../corpus-duration
seed minutes-seconds '1:30'
seed digits-typed '130'
seed hours '1:00:00'
seed longest '99:99:99'
seed face-value '0:99'
seed seven-digits '1234567'
seed empty-field '1::30'
seed one-digit-seconds '1:5'
seed zero '00:00'
seed two-durations '1:30\x005'
seed escape '\x1b[2J'
# A long argument of bytes shown as \xNN: the refusal must stay one short line.
seed long-bytes "$(printf '\\xff%.0s' {1..48})"
# With units, alone, in one argument and added up over several.
seed minutes-unit '25m'
seed hours-minutes '1h30m'
seed decimal-minutes '1.5m'
seed number-and-word '10\x00minutes'
seed units-added '1h\x0030m'
seed minutes-after-hours '1h23'
seed past-the-field '150m'
seed fraction-of-a-second '0.2s'
seed longest-units '100h40m39s'
seed past-the-longest '100h\x0041m'
seed bare-number-among-units '1h\x0030'
# A printable character and a bidirectional override, for a UTF-8 reader.
seed utf8-letters '\xc3\xa9\xe2\x80\xae5m'
