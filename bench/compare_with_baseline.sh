#!/usr/bin/env bash
# bench/compare_with_baseline.sh TAMADIC FILE [ROUNDS]
#
# Runs `TAMADIC build FILE` and the baseline of plain decoding and sorting,
#   iconv -f EUC-JP-MS -t UTF-8 FILE | LC_ALL=C sort -u >/dev/null
# in turn, ROUNDS times each (default 11) after one warm-up of each, and prints the median
# wall time of each, the median of the ratios taken round by round (pairing keeps the ratio
# fair when the machine's speed drifts), and each one's largest peak resident size. It uses
# GNU time (/usr/bin/time) and awk only.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 TAMADIC FILE [ROUNDS]" >&2
    exit 2
fi
tamadic="$1"
file="$2"
rounds="${3:-11}"
if [ ! -x /usr/bin/time ]; then
    echo "$0: GNU time is needed (Debian package 'time')" >&2
    exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One run of a command: "wall seconds, peak KiB" appended to a file. GNU time gives the peak;
# its wall time has only hundredths, so the clock is read around it.
measure() {
    local out="$1"
    shift
    local start end peak
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    peak=$(tail -n 1 "$work/peak")
    echo "$(( (end - start) / 1000 )) $peak" | awk '{ printf "%.6f %s\n", $1 / 1e6, $2 }' >>"$out"
}

run_tamadic() { measure "$1" "$tamadic" build -o "$work/out.DIC" "$file"; }
run_baseline() {
    measure "$1" sh -c 'iconv -f EUC-JP-MS -t UTF-8 "$1" | LC_ALL=C sort -u >/dev/null' sh "$file"
}

run_tamadic "$work/warm"
run_baseline "$work/warm"
for _ in $(seq "$rounds"); do
    run_tamadic "$work/tamadic"
    run_baseline "$work/baseline"
done

paste "$work/tamadic" "$work/baseline" | awk '
    function median(v, n,   i, j, t) {
        for (i = 2; i <= n; i++)
            for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    {
        n++; a[n] = $1; b[n] = $3; r[n] = $3 > 0 ? $1 / $3 : 0
        if ($2 > peakA) peakA = $2
        if ($4 > peakB) peakB = $4
    }
    END {
        printf "tamadic build  median %.3f s   peak %.1f MiB\n", median(a, n), peakA / 1024
        printf "baseline       median %.3f s   peak %.1f MiB\n", median(b, n), peakB / 1024
        printf "ratio tamadic/baseline, median of %d rounds: %.2f\n", n, median(r, n)
    }'
