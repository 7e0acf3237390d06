# Sourced by the screenshot scripts: installs what they need beyond the build (a virtual
# display, a window manager for the frame, the tools that click, type and grab), builds the
# targets named, and makes a work folder with an IceWM set-up whose titles show Japanese.
# Sets build (the first argument of the script, or build/) and work (removed on exit).
. "$TAMA_ROOT/scripts/setup.sh"

# tama_screenshot_prepare BUILD_DIR_OR_EMPTY TARGET...
tama_screenshot_prepare() {
    tama_packages+=(xvfb xauth icewm xdotool imagemagick)
    tama_install_missing
    # The build folder can be given, so that a developer's own build is used.
    build="${1:-$TAMA_ROOT/build}"
    shift
    cmake -S "$TAMA_ROOT" -B "$build" -DTAMA_WARNINGS_AS_ERRORS=ON >&2
    cmake --build "$build" --parallel "$(nproc)" --target "$@" >&2

    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    # IceWM follows the window's hints (a close button only); its title needs a Japanese font.
    mkdir "$work/icewm"
    printf 'TitleFontNameXft="IPAPGothic:size=10"\nShowTaskBar=0\n' > "$work/icewm/preferences"
}

euc() { iconv -f UTF-8 -t EUC-JP-MS > "$1"; }
