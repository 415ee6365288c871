#!/usr/bin/env bash
# Runs one installer test program under Wine in a Wine prefix of its own, a
# clone of the build tree's ready prefix, with a server of its own: what the
# tests install, upgrade and remove never reaches the prefix that every
# other test shares. Listing the tests changes nothing and runs as usual.
#
#   in_own_prefix.sh SOURCE TREE PROGRAM [ARGUMENTS...]
#
# The display comes from the caller (tools/test's bed). Everything started in
# the clone is ended, and the clone removed, on the way out.
set -uo pipefail
source_dir=$1 tree=$2
shift 2
case " $* " in
*" --gtest_list_tests "*) exec "$tree/wine-exec" "$@" ;;
esac

WINEBED_ARCH=$(basename "$tree")
source "$source_dir/tools/lib/winebed.sh"
source "$source_dir/tests/installer/clone_prefix.sh"
winebed_prefix "$tree/wineprefix" || exit 1

# Beside the tree's prefix, on its file system, for the hard links.
work=$(mktemp -d "$tree/installer-prefix.XXXXXX") || exit 1
cleanup() {
    WINEPREFIX=$work/prefix "$WINESERVER" -k >/dev/null 2>&1
    WINEPREFIX=$work/prefix "$WINESERVER" -w >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
clone_prefix "$tree/wineprefix" "$work/prefix" || { echo "in_own_prefix: the prefix could not be cloned"; exit 1; }
export WINEPREFIX=$work/prefix
# Shortcuts stay inside the prefix: no menu entries in the Linux desktop.
export WINEDLLOVERRIDES="winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
"$WINESERVER" -p </dev/null >/dev/null 2>&1
"$tree/wine-exec" "$@"
