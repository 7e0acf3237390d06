#!/bin/sh
# The key under which the style check keeps clang-tidy's verdict on a source (tama_tidy_key in
# scripts/setup.sh): the same for the same sources in any clone's folder, and another one when
# anything clang-tidy reads changes: an included header, a comment (NOLINT lives in them), the
# compile command or .clang-tidy. Skips (77) without clang++ and clang-tidy.
# Usage: tidy_key_test.sh SOURCE_ROOT
set -eu
root="$1"
command -v clang++ >/dev/null 2>&1 && command -v clang-tidy >/dev/null 2>&1 || exit 77
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "tidy_key_test: $*" >&2
    exit 1
}
# A clone of two files, a .clang-tidy and the compile commands CMake would write for it.
make_clone() {
    mkdir -p "$1/lib" "$1/build"
    printf '#pragma once\ninline int Twice(int x) { return 2 * x; }\n' >"$1/lib/twice.h"
    printf '#include "lib/twice.h"\n// why\nint Four() { return Twice(2); }\n' >"$1/lib/four.cpp"
    printf 'Checks: "-*,bugprone-*"\n' >"$1/.clang-tidy"
    cat >"$1/build/compile_commands.json" <<JSON
[
{
  "directory": "$1/build",
  "command": "/usr/bin/clang++ -DNAME=\\\\\"four\\\\\" -I$1 -std=c++20 -o lib/four.o -c $1/lib/four.cpp",
  "file": "$1/lib/four.cpp",
  "output": "lib/four.o"
}
]
JSON
}
key() {
    TAMA_ROOT="$1" bash -c '. "$0/scripts/setup.sh" && tama_tidy_key build lib/four.cpp' "$root"
}

make_clone "$work/a"
make_clone "$work/b"
first="$(key "$work/a")" || fail "no key"
[ -n "$first" ] || fail "an empty key"
[ "$(key "$work/a")" = "$first" ] || fail "the key changes from run to run"
[ "$(key "$work/b")" = "$first" ] || fail "another clone's folder gives another key"

# Each change below must give a key of its own.
seen="$first"
change() {
    what="$1"
    shift
    "$@"
    now="$(key "$work/a")" || fail "no key after a change of $what"
    case " $seen " in *" $now "*) fail "a change of $what keeps the key" ;; esac
    seen="$seen $now"
}
change "the included header" sed -i 's/2 \* x/x + x/' "$work/a/lib/twice.h"
change "a comment" sed -i 's|// why|// NOLINT|' "$work/a/lib/four.cpp"
change ".clang-tidy" sed -i 's/bugprone-\*/performance-*/' "$work/a/.clang-tidy"
change "a .clang-tidy in the source's folder" sh -c 'printf "InheritParentConfig: true\n" >"$1"' \
    sh "$work/a/lib/.clang-tidy"
change "a .clang-tidy it inherits" sed -i 's/performance-\*/misc-*/' "$work/a/.clang-tidy"
change "the compile command" sed -i 's/-std=c++20/-std=c++17/' \
    "$work/a/build/compile_commands.json"
# A source not in the compile commands has no key.
if TAMA_ROOT="$work/a" bash -c '. "$0/scripts/setup.sh" && tama_tidy_key build lib/none.cpp' \
    "$root" >/dev/null 2>&1; then
    fail "a source in no compile command has a key"
fi
