#!/bin/sh
# package_lintian_test.sh CPACK BUILD_DIR: packs the built tree into a .deb, as
# scripts/package.sh does, and runs lintian_test.sh on it. Skips (77) when lintian or
# dpkg-shlibdeps (dpkg-dev) is missing.
set -u
cpack="$1"
build="$2"
here=$(dirname "$0")
for tool in lintian dpkg-shlibdeps; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "SKIP: $tool is missing (Debian: lintian, dpkg-dev)"
        exit 77
    }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack failed"
    exit 1
fi
set -- "$work"/*.deb
[ -f "$1" ] || {
    cat "$work/cpack.log"
    echo "FAIL: cpack made no package"
    exit 1
}
sh "$here/lintian_test.sh" "$1"
