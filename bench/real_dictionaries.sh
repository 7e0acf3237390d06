#!/usr/bin/env bash
# bench/real_dictionaries.sh [BUILD_DIR [ROUNDS]]
#
# `tamadic build` against decoding and sorting (bench/compare_with_baseline.sh) on real
# dictionaries and on the generated shapes, each at or near the format's limit:
#   skk-L      Debian's skkdic (SKK-JISYO.L), readings taken evenly to fit the format
#   skk-ML     SKK-JISYO.ML of skkdic-extra, whole
#   skk-names  place, person, proper and station names of skkdic-extra, taken evenly
#   gen-0      make_text_dictionary: one to six words a reading, shuffled
#   gen-1      make_text_dictionary --mostly-one-word, shuffled
# The SKK dictionaries are turned into text dictionaries by bench/skk_to_text_dictionary.pl.
# skkdic and skkdic-extra are installed when missing (through sudo when not root); they serve
# this benchmark only, not the build. BUILD_DIR (default build) must hold tamadic and
# make_text_dictionary, as ./test builds them.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rounds="${2:-11}"
skk=/usr/share/skk

missing=()
for p in skkdic skkdic-extra time; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "$0: as root, run: apt-get install ${missing[*]}" >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    echo "Installing ${missing[*]} for the benchmark ..." >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >&2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

to_text() {
    local name="$1"
    shift
    echo "$name: $("$root/bench/skk_to_text_dictionary.pl" "$@" 2>&1 >"$work/$name.u")"
}
to_text skk-L "$skk/SKK-JISYO.L"
to_text skk-ML "$skk/SKK-JISYO.ML"
to_text skk-names "$skk/SKK-JISYO.geo" "$skk/SKK-JISYO.jinmei" "$skk/SKK-JISYO.propernoun" \
    "$skk/SKK-JISYO.station"
"$build/bench/make_text_dictionary" "$work/gen-0.u"
"$build/bench/make_text_dictionary" --mostly-one-word "$work/gen-1.u"

for name in skk-L skk-ML skk-names gen-0 gen-1; do
    echo
    echo "== $name ($(wc -c <"$work/$name.u") bytes)"
    "$root/bench/compare_with_baseline.sh" "$build/tools/tamadic" "$work/$name.u" "$rounds"
done
