#!/bin/sh
# desktop_entries_test.sh PACKAGING_DIR: the desktop entries pass desktop-file-validate and
# name what the package installs: their icon, their program, the editor's MIME type.
set -u
dir="$1"
command -v desktop-file-validate >/dev/null 2>&1 || {
    echo "SKIP: desktop-file-validate is missing (Debian: desktop-file-utils)"
    exit 77
}
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# The value of KEY in the [Desktop Entry] group of FILE.
key() {
    sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$2"'=//p}' "$1"
}

mime_type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$dir/tama-dictionary.xml")
[ -n "$mime_type" ] || fail "tama-dictionary.xml declares no MIME type"

for program in tamaconv tamaedit; do
    entry="$dir/$program.desktop"
    if ! output=$(desktop-file-validate "$entry" 2>&1) || [ -n "$output" ]; then
        fail "desktop-file-validate $program.desktop: $output"
    fi
    [ "$(key "$entry" Icon)" = "$program" ] || fail "$program.desktop: Icon is not $program"
    [ -f "$dir/icons/$program.svg" ] || fail "no icons/$program.svg for $program.desktop"
    [ "$(key "$entry" TryExec)" = "$program" ] || fail "$program.desktop: TryExec is not $program"
    exec_line=$(key "$entry" Exec)
    [ "${exec_line%% *}" = "$program" ] || fail "$program.desktop: Exec runs '${exec_line%% *}'"
done

# The editor opens the file it is given; the converter takes none.
[ "$(key "$dir/tamaedit.desktop" Exec)" = "tamaedit %f" ] ||
    fail "tamaedit.desktop: Exec is not 'tamaedit %f'"
[ "$(key "$dir/tamaedit.desktop" MimeType)" = "$mime_type;" ] ||
    fail "tamaedit.desktop: MimeType is not '$mime_type;'"
[ "$(key "$dir/tamaconv.desktop" Exec)" = "tamaconv" ] ||
    fail "tamaconv.desktop: Exec is not 'tamaconv'"
[ -z "$(key "$dir/tamaconv.desktop" MimeType)" ] || fail "tamaconv.desktop claims a MIME type"

[ "$failures" -eq 0 ] || exit 1
echo "desktop entries: valid"
