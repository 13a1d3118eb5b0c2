# Shared by the scripts: installs missing Debian packages, through sudo when not root.
# Usage: ensure_packages pkg...

ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed$'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

BUILD_PACKAGES=(build-essential cmake pkg-config libwxgtk3.2-dev libgtk-3-dev libmimalloc-dev)
# CPack's Debian packages: dpkg-shlibdeps finds the dependencies, file the programs.
PACKAGE_PACKAGES=(dpkg-dev file)
# The package check (scripts/check-package) also runs lintian and the AppStream validator,
# and looks for the packaged editor's window with xwininfo. xmllint (libxml2-utils) checks
# that a saved file is XML to other readers.
TEST_PACKAGES=(libgtest-dev xvfb xauth desktop-file-utils groff-base clang libclang-rt-14-dev
    "${PACKAGE_PACKAGES[@]}" lintian appstream x11-utils libxml2-utils)
# The peer XML libraries of the benchmarks (scripts/bench, scripts/bench-editor).
# The editor benchmark also runs with the accessibility bus up: a session bus
# (dbus-run-session, dbus-send) and at-spi2-core's bus launcher.
BENCH_PACKAGES=(libpugixml-dev libtinyxml2-dev librapidxml-dev libxml2-dev libexpat1-dev dbus dbus-bin at-spi2-core)

# Configures a tree with the options given and builds it. Configured at every
# call: a tree that another script configured otherwise gets the options that
# this one needs. Usage: build_tree DIR [cmake options...]
build_tree() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

# Whether the configured tree DIR has OPTION on, read as CMake reads a boolean.
# Usage: cached_option_on DIR OPTION
cached_option_on() {
    local value
    value=$(sed -n "s/^$2:BOOL=//p" "$1/CMakeCache.txt" 2>/dev/null)
    case "${value^^}" in
    ON | 1 | TRUE | YES | Y) return 0 ;;
    *) return 1 ;;
    esac
}

# Stops, with a message, unless the tree DIR was configured with the test
# suite and the window: ctest would find no test there, or not the window's.
# Usage: require_test_tree DIR
require_test_tree() {
    local option
    for option in QUORVEX_BUILD_TESTS QUORVEX_BUILD_GUI; do
        if ! cached_option_on "$1" "$option"; then
            echo "$1 is configured without its tests ($option is not ON):" \
                "configure it again with -D$option=ON, or remove it." >&2
            exit 1
        fi
    done
}
