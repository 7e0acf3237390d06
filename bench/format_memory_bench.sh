#!/usr/bin/env bash
# bench/format_memory_bench.sh [BUILD_DIR]
#
# The peak resident size and the times of `tamadic build` on 256 MiB of short lines (the
# largest input another format may have), read as each format is: SKK named and detected, our
# own lines detected (which the converter's reader then reads), SKK from a pipe, and our own
# lines without --format, the baseline. Whatever the format, the memory over the result (one
# reading here) should stay within 64 MiB. Each run is timed by bench/process_times, which
# BUILD_DIR (default build) must hold beside tamadic.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
tamadic="$build/tools/tamadic"
times="$build/bench/process_times"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
# Just under 256 MiB of one short EUC-JP line each: "あい /愛/" and "あい 愛".
fill() { # LINE FILE
    printf '%b' "$1" >"$2"
    while [ "$(stat -c %s "$2")" -lt $((128 << 20)) ]; do cat "$2" "$2" >"$2.2" && mv "$2.2" "$2"; done
    head -c $(((256 << 20) - 64)) "$2" | sed '$d' >"$2.2" && mv "$2.2" "$2"
}
fill '\xa4\xa2\xa4\xa4 /\xb0\xa6/\n' big.skk
fill '\xa4\xa2\xa4\xa4 \xb0\xa6\n' big.u

printf '%-34s %10s %10s %10s\n' "" "CPU ms" "wall ms" "peak KiB"
run() { # LABEL COMMAND...
    local label="$1"
    shift
    "$times" -- "$@" 2>/dev/null |
        awk -v label="$label" '{ printf "%-34s %10.1f %10.1f %10d\n", label, $1 / 1000, $2 / 1000, $3 }'
}
run "--format skk big.skk" "$tamadic" build -q -o out.dic --format skk big.skk
run "--format auto big.skk" "$tamadic" build -q -o out.dic --format auto big.skk
run "--format auto big.u" "$tamadic" build -q -o out.dic --format auto big.u
# shellcheck disable=SC2016 # $1 is the inner shell's
run "--format skk - < big.skk" sh -c '"$1" build -q -o out.dic --format skk - <big.skk' sh "$tamadic"
run "big.u (baseline)" "$tamadic" build -q -o out.dic big.u
