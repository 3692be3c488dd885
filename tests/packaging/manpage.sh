#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual page renders without a warning from man or groff, names the
# version being built, and lists exactly the options --help lists, each with
# the same words.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
usage="usage: manpage.sh CORVANA_TIMER MANPAGE VERSION"
program=${1:?$usage}
page=${2:?$usage}
version=${3:?$usage}
need man groff

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# man's own check: every warning groff has, at the width of a terminal.
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" \
    >"$work/page.txt" 2>"$work/man.err" || fail "man -l $page failed: $(cat "$work/man.err")"
[[ ! -s "$work/man.err" ]] || fail "man --warnings -l $page: expected no warnings, saw: $(cat "$work/man.err")"
groff -ww -z -man "$page" 2>"$work/groff.err" || fail "groff failed on $page: $(cat "$work/groff.err")"
[[ ! -s "$work/groff.err" ]] || fail "groff -ww -man $page: expected no warnings, saw: $(cat "$work/groff.err")"

th=$(sed -n 's/^\.TH .*"Corvana Timer \([^"]*\)".*/\1/p' "$page")
[[ "$th" == "$version" ]] || fail ".TH of $page: expected version $version, saw '$th'"

# "-h, --help: Show this help and exit." for each option, from either text.
# The page's options are its OPTIONS section's tags that start with a dash,
# each with the paragraph under it.
awk '/^[A-Z]/ { section = $0; next }
     section == "OPTIONS" && /^       -/ { if (tag) print tag ": " text; tag = $0; text = ""; next }
     section == "OPTIONS" && /^              / && tag { text = text (text ? " " : "") $0; next }
     section == "OPTIONS" && /^$/ { if (tag) print tag ": " text; tag = ""; next }
     END { if (tag) print tag ": " text }' "$work/page.txt" |
    sed 's/^ *//; s/  */ /g' >"$work/page-options"
env -i PATH=/usr/bin:/bin "$program" --help >"$work/help.txt" ||
    fail "$program --help failed: $(cat "$work/help.txt")"
awk '/^[A-Z]/ { section = $0; next }
     section == "Options:" && /^  -/ { print }' "$work/help.txt" |
    sed 's/^ *//; s/\(--[a-z-]*\)  */\1: /' >"$work/help-options"
[[ -s "$work/help-options" ]] || fail "expected options in $program --help, saw: $(cat "$work/help.txt")"
diffs=$(diff "$work/help-options" "$work/page-options") ||
    fail "the options of $page and of --help differ ('<' --help, '>' the page):
$diffs"
echo "$page renders without warnings, is of version $version and lists the options --help lists:"
cat "$work/page-options"
