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
    # the compiler cache every build goes through (see tama_compiler_cache)
    ccache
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

# What the project keeps between runs, outside the clone, so that a fresh clone of the same
# sources needs neither a new compile nor a new clang-tidy run.
tama_cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/tama-dictionary-tools"

# tama_compiler_cache: sets tama_launcher to CMake's launcher option when ccache is installed
# (else to nothing), with ccache set up so that the same sources hit in any clone's folder:
# paths under the clone are hashed relative to it (also in the unity sources' includes,
# through the preprocessor's output), the working directory is left out of the hash, and the
# precompiled Qt headers may be cached. A CCACHE_DIR of the caller's own is kept.
tama_compiler_cache() {
    tama_launcher=()
    command -v ccache >/dev/null 2>&1 || return 0
    export CCACHE_DIR="${CCACHE_DIR:-$tama_cache_root/ccache}"
    export CCACHE_BASEDIR="$TAMA_ROOT"
    export CCACHE_NOHASHDIR=1
    export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
    tama_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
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
    tama_compiler_cache
    local log="$build/build.log"
    echo "Building in $build ..." >&2
    if ! {
        cmake -S "$TAMA_ROOT" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTAMA_WARNINGS_AS_ERRORS=ON "${tama_launcher[@]}" "${options[@]}" &&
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
# Warnings are errors here too, so that clang's view of them counts as gcc's does. Without the
# precompiled Qt headers: clang's holds the build folder's path, so that ccache would compile
# every window source again in another clone's folder.
tama_build_sanitized() {
    tama_configure_and_build "$TAMA_ROOT/build-sanitize" -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DTAMA_SANITIZE=ON \
        -DTAMA_FUZZ=ON -DTAMA_BENCHMARKS=OFF -DTAMA_UNITY_BUILD=OFF \
        -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON --
}

# The project's C++ files: those git knows and new ones it does not ignore, or, outside a git
# checkout, every one under the source folders.
tama_cpp_files() {
    if git -C "$TAMA_ROOT" rev-parse --git-dir >/dev/null 2>&1; then
        local f
        git -C "$TAMA_ROOT" ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' |
            sort -u | while IFS= read -r f; do
            [ -f "$TAMA_ROOT/$f" ] && printf '%s\n' "$f"
        done
    else
        (cd "$TAMA_ROOT" && find bench converter core editor fuzz testing tools window \
            -name '*.cpp' -o -name '*.h' | sort)
    fi
}

# tama_tidy_key BUILD SOURCE [CLANG_TIDY_ARG...]: prints the key of clang-tidy's verdict on
# SOURCE: a hash of clang-tidy's version, the .clang-tidy files that apply to it, the
# arguments, SOURCE's compile command in BUILD and its preprocessed text, comments kept (NOLINT
# lives in them), so that a change of any header it includes changes the key. Paths under the clone are hashed as relative to it,
# so that another clone of the same sources has the same keys. Fails when the text cannot be
# made.
tama_tidy_key() {
    set -o pipefail
    local build="$1" source="$2"
    shift 2
    local entry
    # compile_commands.json as CMake writes it: one "directory", "command" and "file" line per
    # entry, each value a JSON string, in which only \" and \\ occur as escapes.
    entry="$(awk -v file="$TAMA_ROOT/$source" '
        function value(line) {
            sub(/^[^:]*: "/, "", line)
            sub(/",?$/, "", line)
            gsub(/\\\\/, "\001", line)
            gsub(/\\"/, "\"", line)
            gsub(/\001/, "\\", line)
            return line
        }
        /^  "directory": / { directory = value($0) }
        /^  "command": / { command = value($0) }
        /^  "file": / { if (value($0) == file) { print directory; print command; exit } }
    ' "$TAMA_ROOT/$build/compile_commands.json")" || return 1
    local directory="${entry%%$'\n'*}" command="${entry#*$'\n'}"
    [ -n "$directory" ] && [ "$command" != "$entry" ] || return 1
    local words=()
    eval "words=($command)"
    # The same command, preprocessing only, with clang's own preprocessor as clang-tidy sees
    # the source: no object or dependency file, and the precompiled header read as its text.
    local args=() i=1
    while [ "$i" -lt "${#words[@]}" ]; do
        case "${words[$i]}" in
            -o | -MT | -MF) i=$((i + 2)) ;;
            -MD | -c) i=$((i + 1)) ;;
            -Xclang)
                if [ "${words[$((i + 1))]:-}" = -include-pch ]; then
                    i=$((i + 4))
                else
                    args+=("${words[$i]}")
                    i=$((i + 1))
                fi
                ;;
            *)
                args+=("${words[$i]}")
                i=$((i + 1))
                ;;
        esac
    done
    local text
    text="$(cd "$directory" && clang++ "${args[@]}" -Wno-unknown-warning-option -w -E -C -o - |
        sed "s|$TAMA_ROOT|@|g" | sha256sum)" || return 1
    # The .clang-tidy files from the source's folder up to the root: the nearest one, and
    # those it may inherit from.
    local configs=() folder="${source%/*}"
    [ "$folder" != "$source" ] || folder=.
    while :; do
        [ -f "$TAMA_ROOT/$folder/.clang-tidy" ] && configs+=("$TAMA_ROOT/$folder/.clang-tidy")
        [ "$folder" = . ] && break
        case "$folder" in */*) folder="${folder%/*}" ;; *) folder=. ;; esac
    done
    {
        clang-tidy --version
        for config in "${configs[@]}"; do
            printf '%s\n' "${config#"$TAMA_ROOT"/}"
            cat "$config"
        done
        printf '%s\n' "$build" "$source" "$@" "${args[@]}" | sed "s|$TAMA_ROOT|@|g"
        printf '%s\n' "$text"
    } | sha256sum | cut -d' ' -f1
}

# tama_tidy_source BUILD SOURCE: the style check's clang-tidy run on SOURCE with BUILD's compile
# commands, skipped when the same key passed before (tama_tidy_key). Only passes are kept, so
# a failure shows its findings on every run. gcc's own warning options mean nothing to clang:
# it is told so for build/, or -Werror would make each an error. clang-tidy's count of the
# warnings it hid in system headers is left out; everything else it says is shown. Its
# findings go to descriptor 3.
tama_tidy_source() {
    local build="$1" source="$2"
    local extra=()
    [ "$build" = build ] && extra=(--extra-arg=-Wno-unknown-warning-option)
    local cache="$tama_cache_root/clang-tidy" key=""
    if key="$(tama_tidy_key "$build" "$source" "${extra[@]}" 2>/dev/null)" &&
        [ -e "$cache/$key" ]; then
        touch "$cache/$key"
        return 0
    fi
    local status
    clang-tidy -p "$build" "${extra[@]}" --quiet --warnings-as-errors="*" "$source" 2>&1 >&3 |
        grep -Ev "^[0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? generated\.$" >&2
    status="${PIPESTATUS[0]}"
    if [ "$status" -eq 0 ] && [ -n "$key" ]; then
        mkdir -p "$cache" && : >"$cache/$key"
    fi
    return "$status"
}

# clang-format on every C++ file, and the repository's clang-tidy checks on every source, the
# window code with its Qt flags and moc output, our headers through the sources that include
# them (HeaderFilterRegex). clang-tidy reads the sanitizer build's compile commands: clang's own
# flags, with the fuzz harnesses; the benchmarks, which that build leaves out, are read with
# the first build's. A source whose key passed before is not checked again (tama_tidy_source);
# the rest run in parallel.
tama_style_check() {
    local files=()
    mapfile -t files < <(tama_cpp_files)
    # Called as a condition, so errexit is off here: each failure is counted by hand.
    local status=0
    echo "Style: clang-format on ${#files[@]} files ..." >&2
    (cd "$TAMA_ROOT" && clang-format --dry-run -Werror "${files[@]}") || status=1

    local sanitized=() first=() missing=()
    local known_sanitized known_first f
    known_sanitized="$(grep -o '"file": "[^"]*"' "$TAMA_ROOT/build-sanitize/compile_commands.json")"
    known_first="$(grep -o '"file": "[^"]*"' "$TAMA_ROOT/build/compile_commands.json")"
    for f in "${files[@]}"; do
        case "$f" in *.cpp) ;; *) continue ;; esac
        if grep -qxF "\"file\": \"$TAMA_ROOT/$f\"" <<<"$known_sanitized"; then
            sanitized+=("$f")
        elif grep -qxF "\"file\": \"$TAMA_ROOT/$f\"" <<<"$known_first"; then
            first+=("$f")
        else
            missing+=("$f")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        printf 'Style: in no build, so clang-tidy cannot check it: %s\n' "${missing[@]}" >&2
        status=1
    fi
    echo "Style: clang-tidy on $((${#sanitized[@]} + ${#first[@]})) sources, $(nproc) at a time ..." >&2
    # Keys of no use for a month are dropped: each is an empty file.
    find "$tama_cache_root/clang-tidy" -type f -mtime +30 -delete 2>/dev/null || true
    export TAMA_ROOT tama_cache_root
    export -f tama_tidy_key tama_tidy_source
    {
        printf 'build-sanitize %s\n' "${sanitized[@]}"
        [ ${#first[@]} -eq 0 ] || printf 'build %s\n' "${first[@]}"
    } | (cd "$TAMA_ROOT" && xargs -P "$(nproc)" -n 2 bash -c 'tama_tidy_source "$1" "$2"' bash) \
        3>&1 || status=1
    return "$status"
}
