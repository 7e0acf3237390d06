#!/bin/sh
# bash_completion_test.sh SCRIPT TAMADIC: the completion completes tamadic's commands, each
# command's options (read from that tamadic's help) and their values, and leaves file names
# to the shell.
set -u
script="$1"
tamadic="$2"
command -v bash >/dev/null 2>&1 || {
    echo "SKIP: bash is missing"
    exit 77
}
# Each case: the words typed, the last one being completed, and what must be offered.
PATH="$(dirname "$tamadic"):$PATH" bash -c '
    . "$1"
    failures=0
    check() {
        expected="$1"
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _tamadic
        got="${COMPREPLY[*]}"
        if [ "$got" != "$expected" ]; then
            echo "FAIL: [$*] offers \"$got\", not \"$expected\""
            failures=$((failures + 1))
        fi
    }
    check "build dump check diff lookup add remove --help --version" tamadic ""
    check "build" tamadic bu
    check "--encoding --fit --fold-kana --format --help --left-out --output --quiet --verbose" tamadic build --
    check "" tamadic build --fit --left-out ""
    check "auto tama skk tsv csv canna anthy dic" tamadic build --format ""
    check "skk" tamadic diff --format s
    check "euc-jp utf-8" tamadic dump --encoding ""
    check "tama tsv skk" tamadic dump --format ""
    check "--part-of-speech" tamadic dump --format tsv --p
    check "--stat" tamadic diff --s
    check "--contains" tamadic lookup --c
    check "--dry-run --help -h -n" tamadic add -
    check "--dry-run" tamadic remove D.DIC --d
    check "--help" tamadic check -
    check "" tamadic build -o ""
    check "" tamadic add D.DIC ""
    [ "$failures" -eq 0 ]
' bash "$script" || exit 1
echo "bash completion: as expected"
