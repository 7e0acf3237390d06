#!/bin/sh
# mime_type_test.sh PACKAGING_DIR TAMADIC: the MIME package installs cleanly, and its magic
# rule tells dictionaries that tamadic writes from other files, other programs' *.dic
# included, as GLib's content sniffing applies it.
set -u
dir="$1"
tamadic="$2"
for tool in update-mime-database gio iconv; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "SKIP: $tool is missing (Debian: shared-mime-info, libglib2.0-bin)"
        exit 77
    }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Only this package's type is known, so a type installed on the machine cannot hide a fault.
# update-mime-database says nothing unless the XML is malformed or a rule is not understood.
mkdir -p "$work/data/mime/packages" "$work/nothing"
cp "$dir/tama-dictionary.xml" "$work/data/mime/packages/"
export XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/nothing"
if ! output=$(update-mime-database "$work/data/mime" 2>&1) || [ -n "$output" ]; then
    fail "update-mime-database: $output"
fi

# dictionary NAME LINES...: NAME is the dictionary tamadic builds of the UTF-8 lines.
dictionary() {
    name="$1"
    shift
    printf '%s\n' "$@" | iconv -f UTF-8 -t EUC-JP-MS >"$work/in.u"
    "$tamadic" build -o "$work/$name" "$work/in.u" >/dev/null ||
        fail "tamadic build of $name failed"
}
# patched FROM NAME OFFSET BYTES: NAME is FROM with BYTES (printf escapes) at OFFSET.
patched() {
    cp "$work/$1" "$work/$2"
    printf "$4" | dd of="$work/$2" bs=1 seek="$3" conv=notrunc status=none
}

tab=$(printf '\t')
dictionary kana.bin "あい${tab}愛"                  # no symbols: slot 0 is -1
dictionary symbols.bin "、${tab}，" "あ${tab}愛"     # symbols begin the body: slot 0 is 0
dictionary digit.bin "０${tab}zero"                 # a slot-0 reading with lead byte 0x82
dictionary vu.bin "ヴ${tab}ヴ"                      # slot 84 alone, at body offset 0
dictionary kana_vu.bin "あ${tab}愛" "ヴ${tab}ヴ"     # slot 84 after other records
cp "$work/kana.bin" "$work/TAMA.DIC"
patched kana.bin vu_at_limit.bin 336 '\200\204\036\000'      # slot 84 at 2,000,000
patched kana.bin vu_past_limit.bin 336 '\000\000\040\000'    # 2^21: past any body
patched kana.bin vu_minus_two.bin 336 '\376\377\377\377'
patched kana.bin slot0_one.bin 0 '\001\000\000\000'
patched symbols.bin symbols_kanji_lead.bin 342 '\210'
patched kana.bin kana_symbol_lead.bin 342 '\201'             # a symbol without slot 0
head -c 340 "$work/kana.bin" >"$work/header_only.bin"
printf '3\nhello\nworld/S\nfoo\n' >"$work/en_US.dic"         # hunspell: a count, then words
{ printf '\377\376'; printf 'word\r\n' | iconv -t UTF-16LE; } >"$work/custom.dic"
head -c 400 /dev/zero >"$work/zeros.dic"
head -c 400 /dev/zero | tr '\000' '\377' >"$work/ffs.dic"

for case in \
    yes:kana.bin yes:symbols.bin yes:digit.bin yes:vu.bin yes:kana_vu.bin yes:TAMA.DIC \
    yes:vu_at_limit.bin \
    no:vu_past_limit.bin no:vu_minus_two.bin no:slot0_one.bin no:symbols_kanji_lead.bin \
    no:kana_symbol_lead.bin no:header_only.bin no:en_US.dic no:custom.dic no:zeros.dic \
    no:ffs.dic; do
    expected="${case%%:*}"
    file="${case#*:}"
    type=$(gio info -a standard::content-type "$work/$file" |
        sed -n 's/^ *standard::content-type: //p')
    if [ "$type" = application/x-tama-dictionary ]; then found=yes; else found=no; fi
    [ "$found" = "$expected" ] || fail "$file is $type"
done

# The converter's own file name is claimed: a TAMA.DIC has the type whatever it holds.
mkdir "$work/named"
cp "$work/en_US.dic" "$work/named/TAMA.DIC"
type=$(gio info -a standard::content-type "$work/named/TAMA.DIC" |
    sed -n 's/^ *standard::content-type: //p')
[ "$type" = application/x-tama-dictionary ] || fail "a text file named TAMA.DIC is $type"

[ "$failures" -eq 0 ] || exit 1
echo "MIME type: recognised"
