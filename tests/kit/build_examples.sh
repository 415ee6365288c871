#!/usr/bin/env bash
# Installs the kit of one build tree into a clean folder and builds the
# examples against it as an outside author would: a separate CMake project,
# the same toolchain file, CMAKE_PREFIX_PATH pointing at the kit. Also builds
# a client that links the bare framework library without its resources, and
# checks which modules the programs import.
#
#   build_examples.sh SOURCE TREE TRIPLE WORK
#
# TREE is configured and its kit targets built first when needed (the i686
# tree of a 64-bit test run). Exit code 77: skipped (VINTRELLE_ONLY64=1 and
# an i686 tree).
set -euo pipefail
source_dir=$1 tree=$2 triple=$3 work=$4

if [ "${VINTRELLE_ONLY64:-0}" = 1 ] && [ "${triple%%-*}" = i686 ]; then
    echo "kit: VINTRELLE_ONLY64=1, the i686 kit is not built"
    exit 77
fi
toolchain="$source_dir/cmake/toolchain-$triple.cmake"
if [ ! -f "$tree/CMakeCache.txt" ]; then
    cmake -S "$source_dir" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
fi
cmake --build "$tree" -j 2 --target zorvik_framework zorvik zorvik_resources >/dev/null

rm -rf "$work"
mkdir -p "$work"
kit="$work/kit"
cmake --install "$tree" --component kit --prefix "$kit" >/dev/null
echo "kit: installed into $kit"
(cd "$kit" && find . -type f | sort)

build() {  # build NAME SOURCE
    cmake -S "$2" -B "$work/$1" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_PREFIX_PATH="$kit" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$work/$1.configure.log" 2>&1 ||
        { cat "$work/$1.configure.log"; return 1; }
    cmake --build "$work/$1" -j 2 >"$work/$1.build.log" 2>&1 || { cat "$work/$1.build.log"; return 1; }
    echo "kit: built $1"
}
build examples "$source_dir/examples"
build bare "$source_dir/tests/kit/bare"

# The DLL build imports the entries from zorvik.dll; the static ones do not
# import it at all.
objdump="$triple-objdump"
imports() { "$objdump" -p "$1" | tr -d '\r'; }
for program in minimal full; do
    if imports "$work/examples/$program.scr" | grep -qi 'DLL Name: zorvik.dll'; then
        echo "kit: $program.scr imports zorvik.dll, but links the framework statically"
        exit 1
    fi
done
dll_imports=$(imports "$work/examples/full_dll.scr")
for entry in ScrMainCallbacks ScrCopyPrefs ScrSetPrefs DefSaverProc CreatePreview; do
    if ! grep -A40 'DLL Name: zorvik.dll' <<<"$dll_imports" | grep -qw "$entry"; then
        echo "kit: full_dll.scr does not import $entry from zorvik.dll"
        exit 1
    fi
done
echo "kit: full_dll.scr imports its entries from zorvik.dll"
