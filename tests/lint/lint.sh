#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The checks the tree is kept to, over every file of the kind in the source
# tree (tracked or new, not ignored):
#
#   lint.sh format ROOT   C and C++ sources against ROOT/.clang-format
#   lint.sh shell ROOT    shell scripts through shellcheck
#   lint.sh python ROOT   Python through pyflakes3
#
# CLANG_FORMAT, SHELLCHECK and PYFLAKES name other binaries of the tools.
set -Eeuo pipefail
# A command that fails unchecked ends the script: say which, and where.
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO: \`$BASH_COMMAND\` exited with status $?" >&2' ERR
check=${1:?usage: lint.sh format|shell|python ROOT}
root=$(cd "${2:?usage: lint.sh format|shell|python ROOT}" && pwd)
cd "$root"

# Paths relative to the root, one a line.
files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard
    else
        # An unpacked source tree: everything but what builds leave in it.
        find . \( -path ./.git -o -path './build*' -o -path ./bench/work \) -prune \
            -o -type f -print | sed 's|^\./||'
    fi | sort -u | while read -r f; do [[ -f $f ]] && printf '%s\n' "$f"; done
}

# Scripts are named *.sh, or say their shell in the first line.
shell_scripts() {
    files | while read -r f; do
        if [[ $f == *.sh ]] || head -n1 "$f" | grep -Eq '^#!.*[/ ](ba|da|a)?sh( |$)'; then
            printf '%s\n' "$f"
        fi
    done
}

need() {
    command -v "$1" >/dev/null || {
        echo "lint: $1 is not installed; scripts/deps.sh lint installs it" >&2
        exit 1
    }
}

list=()
case $check in
format)
    tool=${CLANG_FORMAT:-clang-format}
    need "$tool"
    mapfile -t list < <(files | grep -E '\.(c|cc|cpp|h|hpp)$')
    # --Werror makes every line that would change an error naming its place.
    "$tool" --style=file --dry-run --Werror "${list[@]}"
    ;;
shell)
    tool=${SHELLCHECK:-shellcheck}
    need "$tool"
    mapfile -t list < <(shell_scripts)
    # Sourced files are followed from the script's own directory.
    "$tool" --external-sources --source-path=SCRIPTDIR "${list[@]}"
    ;;
python)
    tool=${PYFLAKES:-pyflakes3}
    need "$tool"
    mapfile -t list < <(files | grep -E '\.py$')
    "$tool" "${list[@]}"
    ;;
*)
    echo "lint: no check called $check (format, shell, python)" >&2
    exit 2
    ;;
esac
echo "lint $check: ${#list[@]} files clean"
