#!/usr/bin/env bash
# scripts/package.sh [BUILD_DIR]: builds the Debian package of the three programs from a clean
# build folder (default: build-package/ in the project) and prints the .deb's path.
# Installs what it needs first, as ./run does; TAMA_JOBS sets the build's parallel jobs.
set -euo pipefail
TAMA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$TAMA_ROOT/scripts/setup.sh"

build="$(realpath -m "${1:-$TAMA_ROOT/build-package}")"
# Cleaning must not take anything that is not a build folder with it.
if [ "$build" = "$TAMA_ROOT" ] || [ "$build" = / ]; then
    echo "scripts/package.sh: will not clean $build" >&2
    exit 2
fi
if [ -e "$build" ] && [ -n "$(ls -A "$build")" ] && [ ! -f "$build/CMakeCache.txt" ]; then
    echo "scripts/package.sh: $build is not empty and not a build folder; name another" >&2
    exit 2
fi

# dpkg-shlibdeps computes the library dependencies; rsvg-convert renders the PNG icons; lintian
# checks the package as Debian would.
tama_packages+=(dpkg-dev librsvg2-bin lintian)
tama_install_missing

rm -rf "$build"
# The package holds only the programs and their data, so only those are built: the install
# step does not build the whole tree first. Debian's hardening, and warnings as errors as in
# every build of ./test.
cmake -S "$TAMA_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTAMA_PNG_ICONS=ON -DTAMA_HARDENING=ON -DTAMA_WARNINGS_AS_ERRORS=ON \
    -DTAMA_BENCHMARKS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$build" --target tamaconv tamaedit tamadic \
    --parallel "${TAMA_JOBS:-$(nproc)}"
(cd "$build" && cpack -G DEB)

deb=("$build"/*.deb)
echo "Built ${deb[0]}"
# Any error or warning fails the build of the package; the lesser tags are shown.
"$TAMA_ROOT/packaging/tests/lintian_test.sh" "${deb[0]}"
echo "Install it with: sudo apt install ${deb[0]}"
