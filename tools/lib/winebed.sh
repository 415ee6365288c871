# Wine test bed: a private prefix with a virtual desktop, an Xvfb when there is
# no display to use, and a persistent wineserver. Sourced by bash scripts.
# One architecture at a time per shell: winebed_arch picks it (x86_64 until
# told otherwise), and the 32-bit and 64-bit beds never share a prefix.

export WINEDEBUG="${WINEDEBUG:--all}"
WINEBED_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# winebed_arch ARCH: i686 (or a triple starting with it) for 32-bit Wine,
# anything else for 64-bit Wine. Sets WINE, WINESERVER and WINEBED_WINEARCH.
winebed_arch() {
    case $1 in
    i686*)
        WINEBED_ARCH=i686
        WINE=/usr/lib/wine/wine
        WINESERVER=/usr/lib/wine/wineserver
        WINEBED_WINEARCH=win32
        ;;
    *)
        WINEBED_ARCH=x86_64
        WINE=/usr/lib/wine/wine64
        WINESERVER=/usr/lib/wine/wineserver64
        WINEBED_WINEARCH=win64
        ;;
    esac
}
winebed_arch "${WINEBED_ARCH:-x86_64}"

# Wine's own fonts (Marlett for the caption buttons, Tahoma for "MS Shell
# Dlg"), which Debian's Wine does not find in its data folder: put in the
# prefix's Fonts folder, where every Wine process looks.
winebed_fonts() {
    local fonts="$1/drive_c/windows/Fonts" font
    [ -d "$fonts" ] || return 0
    for font in /usr/share/wine/fonts/*; do
        [ -e "$fonts/$(basename "$font")" ] || cp "$font" "$fonts/" 2>/dev/null || true
    done
}

# Makes the prefix once (6-14 s) and marks it ready; later calls return at once.
winebed_prefix() {
    local prefix=$1
    winebed_fonts "$prefix"
    [ -f "$prefix/.vintrelle-ready" ] && return 0
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        [ -f "$prefix/.vintrelle-ready" ] && exit 0
        rm -rf "$prefix"
        export WINEPREFIX=$prefix WINEARCH=$WINEBED_WINEARCH
        # No Mono or Gecko: nothing here needs them and their installers ask.
        WINEDLLOVERRIDES="mscoree=;mshtml=" "$WINE" wineboot -i >/dev/null 2>&1 || exit 1
        "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 &&
        "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1 &&
        "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 ||
            exit 1
        "$WINESERVER" -k >/dev/null 2>&1
        "$WINESERVER" -w
        winebed_fonts "$prefix"
        touch "$prefix/.vintrelle-ready"
    ) 9>"$prefix.lock"
}

WINEBED_XVFB_PID=

# Starts a private Xvfb and points DISPLAY at it.
winebed_xvfb() {
    local fdfile
    fdfile=$(mktemp)
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$fdfile" </dev/null >/dev/null 2>&1 &
    WINEBED_XVFB_PID=$!
    local i
    for i in $(seq 100); do
        [ -s "$fdfile" ] && break
        sleep 0.1
    done
    if [ ! -s "$fdfile" ]; then
        echo "winebed: Xvfb did not start" >&2
        rm -f "$fdfile"
        return 1
    fi
    export DISPLAY=":$(head -n1 "$fdfile")"
    rm -f "$fdfile"
}

# Prefix, display (private Xvfb unless WINEBED_USE_DISPLAY=1 and one is set)
# and a persistent wineserver, its output detached so no pipe stays open.
winebed_start() {
    export WINEPREFIX=$1
    winebed_prefix "$WINEPREFIX" || return 1
    if [ "${WINEBED_USE_DISPLAY:-0}" != 1 ] || [ -z "${DISPLAY:-}" ]; then
        winebed_xvfb || return 1
    fi
    "$WINESERVER" -p </dev/null >/dev/null 2>&1
    # The prefix's services and desktop start with the first Wine process and
    # keep its stderr; started here they hold no caller's pipe open.
    "$WINE" wineboot </dev/null >/dev/null 2>&1
    # Wine ends the desktop a second after its last program; one idle
    # program of the build (beside the prefix, in tools/) keeps it for all
    # that follow. The server's end takes it along.
    local hold
    hold="$(dirname "$WINEPREFIX")/tools/desktop-hold.exe"
    [ -f "$hold" ] && "$WINE" "$hold" </dev/null >/dev/null 2>&1 &
    return 0
}

# Ends every Wine process of the prefix, the server and our Xvfb, and the
# two-monitor bed of the same tree if one is still up.
winebed_stop() {
    if [ -n "${WINEPREFIX:-}" ]; then
        winebed_two_monitors_down "$(dirname "$WINEPREFIX")"
        "$WINESERVER" -k >/dev/null 2>&1
        "$WINESERVER" -w >/dev/null 2>&1
    fi
    if [ -n "$WINEBED_XVFB_PID" ]; then
        kill "$WINEBED_XVFB_PID" 2>/dev/null
        wait "$WINEBED_XVFB_PID" 2>/dev/null
        WINEBED_XVFB_PID=
    fi
    return 0
}

# True when this machine runs the Wine of the chosen architecture at all (a
# kernel without 32-bit support answers "Exec format error"); otherwise
# WINEBED_TROUBLE says why.
winebed_runs() {
    local out
    if out=$("$WINE" --version 2>&1 </dev/null); then
        WINEBED_TROUBLE=
        return 0
    fi
    WINEBED_TROUBLE="$WINE: ${out##*: }"
    return 1
}

# --- The two-monitor bed ------------------------------------------------------
# A desk of two monitors of different sizes side by side: Xephyr with two
# heads (Xinerama; Xvfb's own puts every screen at 0,0), 1024 x 768 and
# 800 x 600 at 1024,0, inside an Xvfb of its own that is wide enough to hold
# both heads' windows side by side: where they overlap on the host display,
# Xephyr keeps the pointer out of the primary's part that lies beside the
# smaller head's window. Wine reads the heads only through Xinerama, so its
# X11 driver is told not to use XRandR, and only without a virtual desktop,
# which is one monitor: the bed has a prefix of its own for that, a clone of
# the tree's, made once. Display-mode changes fail there. Its state (the
# display, the X servers' processes) lies in TREE/two-monitors.

WINEBED_TWO_MONITOR_HOST=1824x768x24
WINEBED_TWO_MONITOR_SCREENS=(-screen 1024x768+0+0 -screen 800x600+1024+0)

# winebed_two_monitors_x STATE SERVER ARGS...: starts an X server with
# -displayfd, its process in STATE/SERVER.pid; echoes the display number.
winebed_two_monitors_x() {
    local state=$1 name=$2 fdfile i
    shift 2
    fdfile="$state/$name.displayfd"
    : >"$fdfile"
    "$@" -nolisten tcp -displayfd 5 5>"$fdfile" </dev/null >/dev/null 2>&1 &
    echo $! >"$state/$name.pid"
    for i in $(seq 100); do
        [ -s "$fdfile" ] && break
        sleep 0.1
    done
    head -n1 "$fdfile"
}

winebed_two_monitors_prefix() { echo "$1/wineprefix-two-monitors"; }

# winebed_two_monitors_up TREE: starts the bed with a persistent server and
# the desktop held, everything detached from the caller's output. Answers 1
# with a line on stderr when it cannot.
winebed_two_monitors_up() {
    local tree=$1 state="$1/two-monitors" prefix display=
    prefix=$(winebed_two_monitors_prefix "$tree")
    winebed_two_monitors_down "$tree"
    command -v Xephyr >/dev/null || { echo "winebed: no Xephyr (xserver-xephyr)" >&2; return 1; }
    winebed_prefix "$tree/wineprefix" || return 1
    if [ ! -f "$prefix/.two-monitors-ready" ]; then
        source "$WINEBED_ROOT/tests/installer/clone_prefix.sh"
        rm -rf "$prefix"
        clone_prefix "$tree/wineprefix" "$prefix" || { echo "winebed: the prefix could not be cloned" >&2; return 1; }
    fi
    mkdir -p "$state"
    local host
    host=$(winebed_two_monitors_x "$state" xvfb Xvfb -screen 0 "$WINEBED_TWO_MONITOR_HOST")
    [ -n "$host" ] && display=$(DISPLAY=":$host" winebed_two_monitors_x "$state" xephyr \
        Xephyr +xinerama "${WINEBED_TWO_MONITOR_SCREENS[@]}")
    if [ -z "$display" ]; then
        echo "winebed: the two-monitor display did not start" >&2
        winebed_two_monitors_down "$tree"
        return 1
    fi
    echo ":$display" >"$state/display"
    (
        export WINEPREFIX=$prefix DISPLAY=":$display"
        "$WINESERVER" -p </dev/null >/dev/null 2>&1
        if [ ! -f "$prefix/.two-monitors-ready" ]; then
            # Set before any desktop starts, then the server again, so that
            # the first desktop is already one of two heads.
            "$WINE" reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f </dev/null >/dev/null 2>&1
            "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d N /f </dev/null >/dev/null 2>&1 ||
                exit 1
            "$WINESERVER" -k >/dev/null 2>&1
            "$WINESERVER" -w
            touch "$prefix/.two-monitors-ready"
            "$WINESERVER" -p </dev/null >/dev/null 2>&1
        fi
        "$WINE" wineboot </dev/null >/dev/null 2>&1
        # As in the tree's bed: one idle program keeps the desktop for all.
        if [ -f "$tree/tools/desktop-hold.exe" ]; then
            "$WINE" "$tree/tools/desktop-hold.exe" </dev/null >/dev/null 2>&1 &
        fi
        exit 0
    ) || { echo "winebed: the two-monitor prefix could not be set up" >&2; winebed_two_monitors_down "$tree"; return 1; }
    return 0
}

# winebed_two_monitors_down TREE: ends the bed's Wine, server and Xephyr.
winebed_two_monitors_down() {
    local tree=$1 state="$1/two-monitors" prefix
    [ -d "$state" ] || return 0
    prefix=$(winebed_two_monitors_prefix "$tree")
    if [ -d "$prefix" ]; then
        WINEPREFIX=$prefix "$WINESERVER" -k >/dev/null 2>&1
        WINEPREFIX=$prefix "$WINESERVER" -w >/dev/null 2>&1
    fi
    local server
    for server in xephyr xvfb; do
        [ -s "$state/$server.pid" ] && kill "$(cat "$state/$server.pid")" 2>/dev/null
    done
    rm -rf "$state"
    return 0
}

# winebed_two_monitors_env TREE: points DISPLAY and WINEPREFIX at the bed;
# answers 1 when it is not up.
winebed_two_monitors_env() {
    local tree=$1
    [ -s "$tree/two-monitors/display" ] || return 1
    DISPLAY=$(cat "$tree/two-monitors/display")
    WINEPREFIX=$(winebed_two_monitors_prefix "$tree")
    export DISPLAY WINEPREFIX
}
