# Shared by the check scripts (check-install, check-package, check-version).
# A check that fails is reported and counted, and the script goes on, so that
# one run shows every problem; the script ends non-zero if there was one.
# Usage: fail MESSAGE...

failures=0
fail() {
    echo "${0##*/}: $*" >&2
    failures=$((failures + 1))
}

# Sets the array icon_sizes to the sizes of the application icon's PNGs, as
# CMakeLists.txt names them, from the cache of the configured tree BUILD_DIR.
# Usage: read_icon_sizes BUILD_DIR
read_icon_sizes() {
    local cached
    cached=$(sed -n 's/^QUORVEX_ICON_SIZES:INTERNAL=//p' "$1/CMakeCache.txt")
    IFS=';' read -r -a icon_sizes <<<"$cached"
    [ ${#icon_sizes[@]} -gt 0 ] || fail "$1/CMakeCache.txt names no icon sizes: configure the tree again"
}
