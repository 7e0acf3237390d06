# Sourced by ./run and ./test: installs what the build needs, then configures and builds.
# Expects TAMA_ROOT to be the project's root.

tama_packages=(
    build-essential cmake pkg-config
    qt6-base-dev libgl-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    fonts-ipafont-gothic
    # what the packaging tests check the desktop entries, MIME type and man pages with
    desktop-file-utils shared-mime-info libglib2.0-bin groff-base
)

tama_install_missing() {
    local missing=()
    local p
    for p in "${tama_packages[@]}"; do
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

# The build's own output goes to build/build.log and is shown only when the build fails, so
# that a program started through ./run speaks for itself.
tama_build() {
    local build="$TAMA_ROOT/build"
    mkdir -p "$build"
    local log="$build/build.log"
    echo "Building in $build ..." >&2
    if ! {
        cmake -S "$TAMA_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTAMA_WARNINGS_AS_ERRORS=ON &&
            cmake --build "$build" --parallel "$(nproc)"
    } >"$log" 2>&1; then
        cat "$log" >&2
        echo "The build failed; its output is above and in $log." >&2
        exit 1
    fi
}
