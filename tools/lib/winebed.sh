# Wine test bed: a private prefix with a virtual desktop, an Xvfb when there is
# no display to use, and a persistent wineserver. Sourced by bash scripts.

WINE64=/usr/lib/wine/wine64
WINESERVER64=/usr/lib/wine/wineserver64
export WINEDEBUG="${WINEDEBUG:--all}"

# Makes the prefix once (about 6 s) and marks it ready; later calls return at once.
winebed_prefix() {
    local prefix=$1
    [ -f "$prefix/.vintrelle-ready" ] && return 0
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        [ -f "$prefix/.vintrelle-ready" ] && exit 0
        rm -rf "$prefix"
        export WINEPREFIX=$prefix
        # No Mono or Gecko: nothing here needs them and their installers ask.
        WINEDLLOVERRIDES="mscoree=;mshtml=" "$WINE64" wineboot -i >/dev/null 2>&1 || exit 1
        "$WINE64" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 &&
        "$WINE64" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1 &&
        "$WINE64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 ||
            exit 1
        "$WINESERVER64" -k >/dev/null 2>&1
        "$WINESERVER64" -w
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
    "$WINESERVER64" -p </dev/null >/dev/null 2>&1
    # The prefix's services and desktop start with the first Wine process and
    # keep its stderr; started here they hold no caller's pipe open.
    "$WINE64" wineboot </dev/null >/dev/null 2>&1
}

# Ends every Wine process of the prefix, the server and our Xvfb.
winebed_stop() {
    if [ -n "${WINEPREFIX:-}" ]; then
        "$WINESERVER64" -k >/dev/null 2>&1
        "$WINESERVER64" -w >/dev/null 2>&1
    fi
    if [ -n "$WINEBED_XVFB_PID" ]; then
        kill "$WINEBED_XVFB_PID" 2>/dev/null
        wait "$WINEBED_XVFB_PID" 2>/dev/null
        WINEBED_XVFB_PID=
    fi
    return 0
}
