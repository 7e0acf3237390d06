#!/bin/sh
# install_tree_test.sh BUILD_DIR PNG_ICONS SIZES BINDIR DATADIR MANDIR DOCDIR PACKAGE: cmake
# --install puts exactly the three programs, their data and the package's documentation into a
# prefix, no test or benchmark.
set -u
build="$1"
png_icons="$2"
sizes="$3"
bindir="$4"
datadir="$5"
mandir="$6"
docdir="$7"
package="$8"
command -v cmake >/dev/null 2>&1 || {
    echo "SKIP: cmake is missing"
    exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install failed"
    exit 1
fi

{
    for program in tamaconv tamaedit tamadic; do
        echo "$bindir/$program"
        echo "$mandir/man1/$program.1.gz"
    done
    echo "$datadir/applications/tamaconv.desktop"
    echo "$datadir/applications/tamaedit.desktop"
    echo "$datadir/mime/packages/tama-dictionary.xml"
    echo "$datadir/bash-completion/completions/tamadic"
    echo "$docdir/copyright"
    echo "$docdir/changelog.gz"
    echo "$docdir/changelog.Debian.gz"
    echo "$datadir/lintian/overrides/$package"
    icons="apps/tamaconv apps/tamaedit mimetypes/application-x-tama-dictionary"
    for icon in $icons; do
        echo "$datadir/icons/hicolor/scalable/$icon.svg"
        if [ "$png_icons" = ON ]; then
            for size in $sizes; do
                echo "$datadir/icons/hicolor/${size}x$size/$icon.png"
            done
        fi
    done
} | sort >"$work/expected"
(cd "$work/prefix" && find . -type f -o -type l) | sed 's|^\./||' | sort >"$work/installed"

if ! diff -u "$work/expected" "$work/installed"; then
    echo "FAIL: the installed files differ from the expected ones (- expected, + installed)"
    exit 1
fi
for program in tamaconv tamaedit tamadic; do
    [ -x "$work/prefix/$bindir/$program" ] || {
        echo "FAIL: $bindir/$program is not executable"
        exit 1
    }
done
# The licence's text is named where this install put it, by --version and by every page.
licence="$work/prefix/$docdir/copyright"
"$work/prefix/$bindir/tamadic" --version | grep -qF "$licence" || {
    echo "FAIL: tamadic --version does not name $licence"
    exit 1
}
for program in tamaconv tamaedit tamadic; do
    gzip -dc "$work/prefix/$mandir/man1/$program.1.gz" | grep -qF "$licence" || {
        echo "FAIL: $program.1 does not name $licence"
        exit 1
    }
done
if [ "$png_icons" = ON ]; then
    for size in $sizes; do
        png="$work/prefix/$datadir/icons/hicolor/${size}x$size/apps/tamaedit.png"
        # The PNG header holds the width and the height, big-endian, at bytes 16 to 23.
        dims=$(od -An -tu4 --endian=big -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
        [ "$dims" = "$size $size" ] || {
            echo "FAIL: ${size}x$size/apps/tamaedit.png is not $size by $size ($dims)"
            exit 1
        }
    done
fi
echo "install tree: as expected"
