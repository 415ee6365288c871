# Shared by tools/run, tools/test and the other developer commands.

VINTRELLE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# ccache: the two targets and every developer's tree share compiled
# objects (it keys on the compiler, its flags and the preprocessed source,
# paths taken below the checkout).
BUILD_PACKAGES="g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix g++ cmake make googletest ccache"
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/vintrelle/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$VINTRELLE_ROOT}
# fonts-wine: Wine's own fonts (caption buttons, the dialog font), which the
# test beds copy into each prefix (Debian's Wine does not look for them where
# the package puts them); without them, windows show letters where the glyphs
# belong. wixl and
# msitools: the Windows Installer packages and their tests. xserver-xephyr:
# the two-monitor test bed, an X server of two heads inside the bed's Xvfb.
RUN_PACKAGES="wine64 fonts-wine xvfb xauth x11-apps imagemagick wixl msitools xserver-xephyr"
# The native fuzz build of the framework's pure parts (tools/fuzz): clang
# with libFuzzer and the sanitizers' runtimes.
FUZZ_PACKAGES="clang libclang-rt-14-dev"
# 32-bit Wine and the 32-bit Mesa its GL programs need (pixel formats fail
# without it), from Debian's i386 architecture; and the 32-bit Xinerama
# library, which Wine loads at run time to find the two-monitor bed's heads
# (without it 32-bit Wine sees one monitor as large as the whole display).
RUN32_PACKAGES="wine wine32:i386 wine32-preloader:i386 libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 libglu1-mesa:i386 libxinerama1:i386"

# Installs whatever of the named Debian packages is missing.
ensure_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The same for packages of the i386 architecture, which dpkg learns first.
ensure_packages_i386() {
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386 || return 1
    ensure_packages "$@"
}

# build_tree TRIPLE: the build directory of one target.
# VINTRELLE_BUILD_ROOT moves all trees elsewhere (one per developer at work).
build_tree() {
    echo "${VINTRELLE_BUILD_ROOT:-$VINTRELLE_ROOT/build}/$1"
}

# build_target TRIPLE [TARGET...]: configures once, then builds. A tree
# configured before a target was added knows no rule for it yet: configure
# again and retry once.
build_target() {
    local triple=$1
    shift
    local dir
    dir=$(build_tree "$triple")
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        local launcher=()
        command -v ccache >/dev/null &&
            launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        cmake -S "$VINTRELLE_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
            -DCMAKE_TOOLCHAIN_FILE="$VINTRELLE_ROOT/cmake/toolchain-$triple.cmake" >/dev/null || return 1
    fi
    local targets=()
    local t
    for t in "$@"; do targets+=(--target "$t"); done
    cmake --build "$dir" -j "$(nproc)" "${targets[@]}" ||
        { cmake "$dir" >/dev/null && cmake --build "$dir" -j "$(nproc)" "${targets[@]}"; }
}

# The two builds: the i686 one is the release, the x86_64 one its 64-bit twin.
TRIPLE32=i686-w64-mingw32
TRIPLE64=x86_64-w64-mingw32

# take_arch DEFAULT ARGS...: reads a leading "--arch NAME" or "--arch=NAME"
# (i686 or x86_64; 32 and 64 say the same). Sets ARCH to the triple and
# ARGS to the arguments that follow. Answers 1 on an unknown name.
take_arch() {
    local name=$1
    shift
    case ${1:-} in
    --arch=*) name=${1#--arch=}; shift ;;
    --arch) name=${2:-}; shift 2 || shift ;;
    esac
    case $name in
    i686 | 32 | "$TRIPLE32") ARCH=$TRIPLE32 ;;
    x86_64 | 64 | "$TRIPLE64") ARCH=$TRIPLE64 ;;
    *) echo "unknown architecture '$name': use --arch i686 or --arch x86_64" >&2; return 1 ;;
    esac
    ARGS=("$@")
}
