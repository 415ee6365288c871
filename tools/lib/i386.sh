# How this machine runs 32-bit programs (the i686 build's Wine): natively
# where the kernel runs 32-bit code, else through qemu-i386, registered for
# i386 ELF files in a binfmt_misc of a private user and mount namespace, so
# that nothing changes for the rest of the machine. Sourced after common.sh.
#
# A tool calls i386_enter "$0" "$@" once its packages are installed: where
# 32-bit code does not run natively it starts itself again inside such a
# namespace, where everything it runs (32-bit Wine, the 64-bit one, the
# build) works as on a machine that runs both. I386_WAY then says which way
# 32-bit programs run ("natively", "through qemu-i386"), or is empty with
# I386_TROUBLE saying why neither works.

# qemu-user 10 is the first whose i386 emulation runs Wine's threads and
# Mesa's driver; bookworm's 7.2 crashes in both.
QEMU_I386_MIN_MAJOR=10
# Where a fetched qemu-i386 is kept: it outlives build trees and checkouts.
I386_CACHE=${VINTRELLE_CACHE:-/var/cache/vintrelle}
# The backports suite that carries qemu-user 10 for bookworm.
I386_BACKPORTS_LIST=/etc/apt/sources.list.d/vintrelle-backports.sources

# i386_runs_natively: true when the kernel runs 32-bit Wine by itself.
# Otherwise I386_TROUBLE holds the system's answer.
i386_runs_natively() {
    local out
    if out=$(/usr/lib/wine/wine --version 2>&1 </dev/null); then
        return 0
    fi
    I386_TROUBLE="/usr/lib/wine/wine: ${out##*: }"
    return 1
}

# qemu_major PROGRAM: the major version of a qemu-i386, or nothing.
qemu_major() {
    "$1" --version 2>/dev/null | sed -nE '1s/.* version ([0-9]+)\..*/\1/p'
}

# The version of qemu-user that the package lists offer, newest first.
qemu_candidate() {
    apt-cache madison qemu-user 2>/dev/null |
        awk -F'|' '{gsub(/ /, "", $2); print $2}' |
        while read -r version; do
            major=${version#*:}
            major=${major%%.*}
            [ "$major" -ge "$QEMU_I386_MIN_MAJOR" ] 2>/dev/null && { echo "$version"; break; }
        done
}

# Adds the backports suite of the Debian mirror this machine already uses.
add_backports_suite() {
    local uri
    uri=$(grep -hE '^(URIs:|deb )' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null |
        grep -v security | grep -oE 'https?://[^ ]*/debian/?' | head -n1)
    uri=${uri:-http://deb.debian.org/debian}
    cat >"$I386_BACKPORTS_LIST" <<EOF
Types: deb
URIs: $uri
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
}

# ensure_qemu_i386: sets QEMU_I386 to a qemu-i386 of a usable version: one
# on the PATH, one fetched before, or qemu-user's from the package lists
# (bookworm-backports, added when no list offers it), unpacked into the
# cache without installing the package. Answers 1 with I386_TROUBLE set
# when none can be had.
ensure_qemu_i386() {
    local candidate major
    for candidate in "$I386_CACHE/qemu-i386" "$(command -v qemu-i386 2>/dev/null)"; do
        [ -x "$candidate" ] || continue
        major=$(qemu_major "$candidate")
        if [ -n "$major" ] && [ "$major" -ge "$QEMU_I386_MIN_MAJOR" ]; then
            QEMU_I386=$candidate
            return 0
        fi
    done
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    local version
    version=$(qemu_candidate)
    if [ -z "$version" ]; then
        $sudo apt-get update -qq >/dev/null 2>&1
        version=$(qemu_candidate)
    fi
    if [ -z "$version" ] && [ ! -e "$I386_BACKPORTS_LIST" ]; then
        echo "Adding bookworm-backports for qemu-user $QEMU_I386_MIN_MAJOR" >&2
        add_backports_suite && $sudo apt-get update -qq >/dev/null 2>&1
        version=$(qemu_candidate)
    fi
    if [ -z "$version" ]; then
        I386_TROUBLE="no qemu-user $QEMU_I386_MIN_MAJOR or later in the package lists"
        return 1
    fi
    echo "Fetching qemu-i386 from qemu-user $version" >&2
    local work
    work=$(mktemp -d) || return 1
    chmod 777 "$work"  # apt's download user writes there
    if (cd "$work" && apt-get download -qq "qemu-user=$version" >/dev/null 2>&1) &&
        $sudo mkdir -p "$I386_CACHE" &&
        dpkg-deb --fsys-tarfile "$work"/qemu-user_*.deb | tar -xO ./usr/bin/qemu-i386 >"$work/qemu-i386" &&
        chmod 755 "$work/qemu-i386" && $sudo mv "$work/qemu-i386" "$I386_CACHE/qemu-i386"; then
        rm -rf "$work"
        QEMU_I386=$I386_CACHE/qemu-i386
        return 0
    fi
    rm -rf "$work"
    I386_TROUBLE="qemu-user $version could not be fetched"
    return 1
}

# i386_enter SCRIPT ARGS...: makes 32-bit programs run for the rest of the
# calling tool. Natively there is nothing to do. Otherwise it runs SCRIPT
# ARGS again inside a private namespace with qemu-i386 registered and exits
# with its code; the second run finds I386_WAY set and goes on. Answers 1
# with I386_TROUBLE set when 32-bit programs cannot run here at all.
i386_enter() {
    case ${VINTRELLE_I386_WAY:-} in
    natively | "through qemu-i386")
        I386_WAY=$VINTRELLE_I386_WAY
        return 0
        ;;
    esac
    I386_TROUBLE=
    # VINTRELLE_EMULATE_I386=1 takes the emulated way even where the kernel
    # runs 32-bit code, to try on such a machine what others go through.
    if [ "${VINTRELLE_EMULATE_I386:-}" = 1 ]; then
        I386_TROUBLE="/usr/lib/wine/wine: not tried (VINTRELLE_EMULATE_I386=1)"
    elif i386_runs_natively; then
        I386_WAY=natively
        export VINTRELLE_I386_WAY=$I386_WAY
        return 0
    fi
    I386_WAY=
    local native_trouble=$I386_TROUBLE
    if ! ensure_qemu_i386; then
        I386_TROUBLE="$native_trouble; $I386_TROUBLE"
        return 1
    fi
    local mounts
    mounts=$(mktemp -d) || return 1
    VINTRELLE_I386_WAY="through qemu-i386" VINTRELLE_QEMU_I386=$QEMU_I386 VINTRELLE_BINFMT=$mounts \
        unshare --user --map-root-user --mount --fork --kill-child -- \
        "$VINTRELLE_ROOT/tools/lib/binfmt-i386" "$@"
    local code=$?
    rmdir "$mounts" 2>/dev/null
    exit "$code"
}

# i386_ready SCRIPT ARGS...: installs the 32-bit Wine, then i386_enter.
i386_ready() {
    if ! ensure_packages_i386 $RUN32_PACKAGES >&2; then
        I386_TROUBLE="its 32-bit Wine could not be installed"
        return 1
    fi
    i386_enter "$@"
}

# The name that figures measured by the i686 build carry: under emulation
# they are no measure of the product's speed, and say so.
i386_figure_arch() {
    if [ "${I386_WAY:-}" = "through qemu-i386" ]; then echo i686_emulated; else echo i686; fi
}
