#!/bin/sh
# man_pages_test.sh MAN_DIR: each page formats without a groff warning and is named for its
# program.
set -u
dir="$1"
command -v groff >/dev/null 2>&1 || {
    echo "SKIP: groff is missing (Debian: groff-base)"
    exit 77
}
failures=0
for program in tamaconv tamaedit tamadic; do
    page="$dir/$program.1"
    if [ ! -f "$page" ]; then
        echo "FAIL: $page is missing"
        failures=$((failures + 1))
        continue
    fi
    # -ww turns every warning on; the utf8 device holds the Japanese labels.
    warnings=$(groff -K utf8 -Tutf8 -man -ww -z "$page" 2>&1)
    if [ -n "$warnings" ]; then
        echo "FAIL: $program.1: $warnings"
        failures=$((failures + 1))
    fi
    name=$(sed -n '/^\.SH NAME/{n;p;q}' "$page")
    case "$name" in
        "$program \\- "*) ;;
        *)
            echo "FAIL: $program.1: NAME line is '$name'"
            failures=$((failures + 1))
            ;;
    esac
    upper=$(echo "$program" | tr a-z A-Z)
    head -n 1 "$page" | grep -q "^\.TH $upper 1 " || {
        echo "FAIL: $program.1: the title line is not .TH $upper 1"
        failures=$((failures + 1))
    }
done
[ "$failures" -eq 0 ] || exit 1
echo "man pages: clean"
