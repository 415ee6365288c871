# Wine test bed: a private prefix with a virtual desktop, an Xvfb when there is
# no display to use, and a persistent wineserver. Sourced by bash scripts.
# One architecture at a time per shell: winebed_arch picks it (x86_64 until
# told otherwise), and the 32-bit and 64-bit beds never share a prefix.

export WINEDEBUG="${WINEDEBUG:--all}"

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

# Ends every Wine process of the prefix, the server and our Xvfb.
winebed_stop() {
    if [ -n "${WINEPREFIX:-}" ]; then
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
