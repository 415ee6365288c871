#!/usr/bin/env bash
# The two-monitor bed for ctest (tools/lib/winebed.sh says what it is):
#
#   on_two_monitors.sh up SOURCE TREE     starts it in the suite's display
#   on_two_monitors.sh down SOURCE TREE   ends it
#   on_two_monitors.sh SOURCE TREE PROGRAM [ARGUMENTS...]
#                                         runs a test program on it
#
# Listing a program's tests needs no bed and runs in the tree's own.
set -uo pipefail
action=run
case ${1:-} in
up | down) action=$1; shift ;;
esac
source_dir=$1 tree=$2
shift 2
WINEBED_ARCH=$(basename "$tree")
source "$source_dir/tools/lib/winebed.sh"
case $action in
up) winebed_two_monitors_up "$tree"; exit ;;
down) winebed_two_monitors_down "$tree"; exit ;;
esac
case " $* " in
*" --gtest_list_tests "*) exec "$tree/wine-exec" "$@" ;;
esac
winebed_two_monitors_env "$tree" || { echo "on_two_monitors: the two-monitor bed is not up"; exit 1; }
exec "$tree/wine-exec" "$@"
