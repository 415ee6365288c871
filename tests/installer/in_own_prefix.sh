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

# A clone left by a run that was killed goes first, with its server (the
# tests of a tree run one at a time).
for stale in "$tree"/installer-prefix.*; do
    [ -d "$stale" ] || continue
    WINEPREFIX=$stale/prefix "$WINESERVER" -k >/dev/null 2>&1
    rm -rf "$stale"
done
# Beside the tree's prefix, on its file system, for the hard links.
work=$(mktemp -d "$tree/installer-prefix.XXXXXX") || exit 1
cleanup() {
    WINEPREFIX=$work/prefix "$WINESERVER" -k >/dev/null 2>&1
    WINEPREFIX=$work/prefix "$WINESERVER" -w >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
clone_prefix "$tree/wineprefix" "$work/prefix" || { echo "in_own_prefix: the prefix could not be cloned"; exit 1; }
# The user's folders that Wine links to the home folder of this machine
# (Desktop, Documents, Templates, ...) become folders of the clone: nothing
# a test does reaches the home folder, and a walk of drive C stays in the
# prefix.
find "$work/prefix/drive_c" -type l -exec sh -c 'rm "$1" && mkdir "$1"' _ {} \;
export WINEPREFIX=$work/prefix
# Shortcuts stay inside the prefix: no menu entries in the Linux desktop.
export WINEDLLOVERRIDES="winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
"$WINESERVER" -p </dev/null >/dev/null 2>&1
"$tree/wine-exec" "$@"
