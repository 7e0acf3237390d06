#!/usr/bin/env bash
# bench/compare_with_baseline.sh TAMADIC FILE [ROUNDS [REPEATS]]
#
# Runs `TAMADIC build FILE` and the baseline of plain decoding and sorting,
#   iconv -f EUC-JP -t UTF-8 FILE | LC_ALL=C sort >/dev/null
# in turn, ROUNDS times each (default 11) after one warm-up of each, and prints for each the
# median CPU time (user + system, of all its processes) and wall time of one run, the medians
# of the ratios taken round by round (pairing keeps the ratio fair when the machine's speed
# drifts), and each one's largest peak resident size. A round times REPEATS runs of a command
# in a row (default 10). Each run is timed by bench/process_times of TAMADIC's build (or
# $PROCESS_TIMES), which reads the CPU time to the microsecond; without it GNU time
# (/usr/bin/time) times a round, counting CPU in hundredths of a second.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 4 ]; then
    echo "usage: $0 TAMADIC FILE [ROUNDS [REPEATS]]" >&2
    exit 2
fi
tamadic="$1"
file="$2"
rounds="${3:-11}"
repeats="${4:-10}"
times="${PROCESS_TIMES:-$(dirname "$tamadic")/../bench/process_times}"
[ -x "$times" ] || times=""
if [ -z "$times" ] && [ ! -x /usr/bin/time ]; then
    echo "$0: bench/process_times or GNU time is needed (Debian package 'time')" >&2
    exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One round of a command: "wall seconds, CPU seconds, peak KiB" of one run appended to a file.
# With GNU time, which gives the CPU times and the peak, the wall time has only hundredths, so
# the clock is read around the round.
measure() {
    local out="$1"
    shift
    if [ -n "$times" ]; then
        local cpu=0 wall=0 peak=0 c w k
        for _ in $(seq "$repeats"); do
            read -r c w k < <("$times" -- "$@" 2>/dev/null)
            cpu=$((cpu + c))
            wall=$((wall + w))
            [ "$k" -gt "$peak" ] && peak=$k
        done
        awk -v c="$cpu" -v w="$wall" -v k="$peak" -v n="$repeats" \
            'BEGIN { printf "%.6f %.6f %s\n", w / 1e6 / n, c / 1e6 / n, k }' >>"$out"
        return
    fi
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%U %S %M' -o "$work/time" \
        sh -c 'n=$1; shift; while [ "$n" -gt 0 ]; do "$@" >/dev/null 2>&1; n=$((n - 1)); done' \
        sh "$repeats" "$@"
    end=$(date +%s%N)
    tail -n 1 "$work/time" | awk -v ns="$((end - start))" -v n="$repeats" \
        '{ printf "%.6f %.6f %s\n", ns / 1e9 / n, ($1 + $2) / n, $3 }' >>"$out"
}

run_tamadic() { measure "$1" "$tamadic" build -o "$work/out.DIC" "$file"; }
run_baseline() {
    measure "$1" sh -c 'iconv -f EUC-JP -t UTF-8 "$1" | LC_ALL=C sort >/dev/null' sh "$file"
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
        n++
        wa[n] = $1; ca[n] = $2; wb[n] = $4; cb[n] = $5
        rc[n] = $5 > 0 ? $2 / $5 : 0
        rw[n] = $4 > 0 ? $1 / $4 : 0
        if ($3 > peakA) peakA = $3
        if ($6 > peakB) peakB = $6
    }
    END {
        printf "tamadic build  cpu %.4f s  wall %.4f s  peak %.1f MiB\n",
            median(ca, n), median(wa, n), peakA / 1024
        printf "baseline       cpu %.4f s  wall %.4f s  peak %.1f MiB\n",
            median(cb, n), median(wb, n), peakB / 1024
        printf "ratio tamadic/baseline, median of %d rounds: cpu %.2f  wall %.2f\n",
            n, median(rc, n), median(rw, n)
    }'
