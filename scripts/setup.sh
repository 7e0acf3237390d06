# Sourced by ./run and ./test: installs what the build needs, then configures and builds.
# Expects TAMA_ROOT to be the project's root.

tama_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    fonts-ipafont-gothic
    # Qt's own texts in the user's language, and the plug-in that draws the SVG window icons
    qt6-translations-l10n libqt6svg6
    # what the packaging tests check the desktop entries, MIME type and man pages with
    desktop-file-utils shared-mime-info libglib2.0-bin groff-base
)
# What ./test needs beyond the build: clang with its sanitizer and libFuzzer runtimes for the
# second build, the style tools, and what the package test packs and checks with.
tama_test_packages=(clang libclang-rt-dev clang-format clang-tidy dpkg-dev lintian)

# tama_install_missing [PACKAGE...]: installs those of tama_packages and PACKAGE... that are missing.
tama_install_missing() {
    local missing=()
    local p
    for p in "${tama_packages[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "These packages are missing and sudo is not installed; as root, run:" >&2
            echo "  apt-get install ${missing[*]}" >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    echo "Installing missing packages: ${missing[*]}" >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# tama_configure_and_build BUILD [CMAKE_OPTION...] -- [TARGET...]: configures BUILD as
# RelWithDebInfo with warnings as errors and the options given, and builds those targets and what
# they link, or everything (the tests and benchmarks too) when none is named. The build's own
# output goes to BUILD/build.log and is shown only when the build fails, so that a program
# started through ./run speaks for itself.
tama_configure_and_build() {
    local build="$1"
    shift
    local options=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    # Ninja starts a target's sources once the headers they read exist, not once the libraries
    # it links are built, so both cores keep busy. A folder made with Makefiles before keeps
    # them: CMake cannot change a folder's generator.
    local generator=()
    [ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
    mkdir -p "$build"
    local log="$build/build.log"
    echo "Building in $build ..." >&2
    if ! {
        cmake -S "$TAMA_ROOT" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTAMA_WARNINGS_AS_ERRORS=ON "${options[@]}" &&
            cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
    } >"$log" 2>&1; then
        cat "$log" >&2
        echo "The build failed; its output is above and in $log." >&2
        exit 1
    fi
}

# tama_build [TARGET...]: ./test's build, in build/, with the debug information a debugger needs.
tama_build() {
    tama_configure_and_build "$TAMA_ROOT/build" -- "$@"
}

# tama_build_program PROGRAM: ./run's build, in build-run/: PROGRAM and the libraries it links,
# without debug information, which is a fifth of a first build's time and of no use to someone
# who only runs the program. The code is the same: -g does not change what GCC generates, and
# the optimisation is RelWithDebInfo's -O2 as in build/, where the suite tests it. A folder of
# its own, since build/ would be rebuilt whole each time ./test and ./run changed its flags.
tama_build_program() {
    tama_configure_and_build "$TAMA_ROOT/build-run" -DTAMA_BENCHMARKS=OFF \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -- "$1"
}

# The second build of ./test: clang with AddressSanitizer and UndefinedBehaviorSanitizer, and
# the libFuzzer harnesses, in build-sanitize/. Optimised a little and with line tables only, so
# that it builds fast and still names the lines of a report; the benchmarks are left out.
# Warnings are errors here too, so that clang's view of them counts as gcc's does.
tama_build_sanitized() {
    local build="$TAMA_ROOT/build-sanitize"
    mkdir -p "$build"
    local log="$build/build.log"
    echo "Building with sanitizers in $build ..." >&2
    # Ninja for a new folder, as in tama_configure_and_build.
    local generator=()
    [ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
    if ! {
        cmake -S "$TAMA_ROOT" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
            -DTAMA_SANITIZE=ON -DTAMA_FUZZ=ON -DTAMA_BENCHMARKS=OFF -DTAMA_UNITY_BUILD=OFF \
            -DTAMA_WARNINGS_AS_ERRORS=ON &&
            cmake --build "$build" --parallel "$(nproc)"
    } >"$log" 2>&1; then
        cat "$log" >&2
        echo "The sanitizer build failed; its output is above and in $log." >&2
        exit 1
    fi
}

# The C++ files changed on this branch: since it left TAMA_BASE (by default origin/main, or
# main), committed or not, deleted ones left out. Nothing when git or the base is missing.
tama_changed_files() {
    git -C "$TAMA_ROOT" rev-parse --git-dir >/dev/null 2>&1 || return 0
    local base="${TAMA_BASE:-}"
    if [ -z "$base" ]; then
        local candidate
        for candidate in origin/main main; do
            if git -C "$TAMA_ROOT" rev-parse --verify -q "$candidate" >/dev/null; then
                base="$candidate"
                break
            fi
        done
    fi
    [ -n "$base" ] || return 0
    local fork
    fork="$(git -C "$TAMA_ROOT" merge-base HEAD "$base")" || return 0
    {
        git -C "$TAMA_ROOT" diff --name-only --diff-filter=d "$fork" -- '*.cpp' '*.h'
        git -C "$TAMA_ROOT" ls-files --others --exclude-standard -- '*.cpp' '*.h'
    } | sort -u
}

# clang-format and the repository's clang-tidy checks on the changed files. clang-tidy looks
# at the Qt-free sources, with the sanitizer build's compile commands (clang's own flags, and
# the fuzz harnesses are there).
tama_style_check() {
    local files=()
    mapfile -t files < <(tama_changed_files)
    if [ ${#files[@]} -eq 0 ]; then
        echo "Style: no changed C++ files." >&2
        return 0
    fi
    echo "Style: clang-format and clang-tidy on ${#files[@]} changed files ..." >&2
    # Called as a condition, so errexit is off here: each failure is counted by hand.
    local status=0
    (cd "$TAMA_ROOT" && clang-format --dry-run -Werror "${files[@]}") || status=1
    local sources=()
    local f
    for f in "${files[@]}"; do
        case "$f" in
            window/* | converter/window/* | editor/window/*) ;;
            # The benchmarks that drive the windows are not in the sanitizer build either.
            bench/*) grep -q '^#include <Q' "$TAMA_ROOT/$f" || sources+=("$f") ;;
            *.cpp) sources+=("$f") ;;
        esac
    done
    if [ ${#sources[@]} -gt 0 ]; then
        (cd "$TAMA_ROOT" && printf '%s\n' "${sources[@]}" |
            xargs -P "$(nproc)" -n 1 clang-tidy -p build-sanitize --quiet \
                --warnings-as-errors='*' 2>/dev/null) || status=1
    fi
    return "$status"
}
