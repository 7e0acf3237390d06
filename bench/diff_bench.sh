#!/usr/bin/env bash
# bench/diff_bench.sh [BUILD_DIR [ROUNDS]]
#
# `tamadic diff A.DIC B.DIC` on two dictionaries at the format's limit (made by
# make_text_dictionary: 195,066 words under 55,691 readings) against its baseline, what a user
# would do without it: dump both and compare the dumps,
#   sh -c 'tamadic dump A.DIC >a.u; tamadic dump B.DIC >b.u; diff a.u b.u >/dev/null'
# both processes' times counted. Each B.DIC is built from A's text changed:
#   close      every 97th line left out (about 1 % of the pairs)
#   reversed   the lines in reverse order (the words of most readings in another order)
# ROUNDS rounds (default 11) run the two in turn after one warm-up each, and it prints the
# median CPU and wall time of each, the median of the ratios taken round by round, and the
# largest peak resident size of each (the baseline's is its largest process's). Each run is
# timed by bench/process_times, which BUILD_DIR (default build) must hold beside tamadic and
# make_text_dictionary.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rounds="${2:-11}"
tamadic="$build/tools/tamadic"
times="$build/bench/process_times"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/make_text_dictionary" a.u >/dev/null
"$tamadic" build -q -o A.DIC a.u >/dev/null 2>&1
awk 'NR % 97 != 0' a.u >close.u
tac a.u >reversed.u

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for name in close reversed; do
    "$tamadic" build -q -o "$name.DIC" "$name.u" >/dev/null 2>&1
    : >diff.times
    : >baseline.times
    for ((r = 0; r <= rounds; r++)); do
        d="$("$times" -- "$tamadic" diff A.DIC "$name.DIC" || true)"
        b="$("$times" -- sh -c '"$1" dump A.DIC >da.u; "$1" dump "$2" >db.u; diff da.u db.u' \
            sh "$tamadic" "$name.DIC" || true)"
        ((r == 0)) && continue # the warm-up
        echo "$d" >>diff.times
        echo "$b" >>baseline.times
    done
    echo "== $name: $("$tamadic" diff --stat A.DIC "$name.DIC" || true)"
    paste diff.times baseline.times | awk '{ print $1 / $4, $2 / $5 }' >ratios
    printf '%-28s %10s %10s %10s\n' "" "CPU ms" "wall ms" "peak KiB"
    for what in diff baseline; do
        label="tamadic diff"
        [ "$what" = baseline ] && label="dump, dump, diff (baseline)"
        printf '%-28s %10.1f %10.1f %10d\n' "$label" \
            "$(cut -d' ' -f1 "$what.times" | median | awk '{ print $1 / 1000 }')" \
            "$(cut -d' ' -f2 "$what.times" | median | awk '{ print $1 / 1000 }')" \
            "$(cut -d' ' -f3 "$what.times" | sort -n | tail -n 1)"
    done
    printf '%-28s %10.3f %10.3f\n' "ratio, median of rounds" \
        "$(cut -d' ' -f1 ratios | median)" "$(cut -d' ' -f2 ratios | median)"
done
