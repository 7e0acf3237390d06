#!/bin/sh
# scripts/fuzz.sh --help names every harness of fuzz/ and answers without building: run from a
# copy whose setup.sh (which builds) leaves a mark and fails if it is ever read.
# Usage: fuzz_script_test.sh SOURCE_ROOT
set -eu
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/fuzz"
cp "$root/scripts/fuzz.sh" "$work/scripts/"
printf 'touch "%s/built"; exit 1\n' "$work" >"$work/scripts/setup.sh"
for source in "$root"/fuzz/*_fuzzer.cpp; do : >"$work/fuzz/${source##*/}"; done

fail() {
    echo "fuzz_script_test: $*" >&2
    exit 1
}
for option in --help -h; do
    out="$(bash "$work/scripts/fuzz.sh" "$option")" || fail "$option failed"
    [ ! -e "$work/built" ] || fail "$option built"
    case "$out" in "Usage: scripts/fuzz.sh [SECONDS]"*) ;; *) fail "$option: no usage: $out" ;; esac
    for source in "$root"/fuzz/*_fuzzer.cpp; do
        name="${source##*/}"
        name="${name%_fuzzer.cpp}"
        printf '%s\n' "$out" | grep -qw -- "$name" || fail "$option does not name $name"
    done
done
# A bad argument is a usage error, also before anything is built.
for args in "soon" "0" "10 20"; do
    status=0
    # shellcheck disable=SC2086
    bash "$work/scripts/fuzz.sh" $args >/dev/null 2>&1 || status=$?
    [ "$status" -eq 2 ] || fail "'$args' ended with $status, not 2"
    [ ! -e "$work/built" ] || fail "'$args' built"
done
