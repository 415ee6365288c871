# clone_prefix SOURCE TARGET: a prefix of its own, made from a ready one in
# about a tenth of a second. Wine's program and font files (most of the
# prefix's 700 MB) are hard links: nothing writes into them in place, and
# what a package installs or removes is a file of its own. Everything else
# (the registry above all, which the server rewrites) is a real copy.
clone_prefix() {
    local source=$1 target=$2
    cp -a --link "$source" "$target" || return 1
    (
        cd "$source" &&
        find . -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.drv' -o -iname '*.sys' -o \
            -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.acm' -o -iname '*.tlb' -o -iname '*.ax' -o \
            -iname '*.ttf' -o -iname '*.ttc' -o -iname '*.fon' -o -iname '*.nls' -o -iname '*.msstyles' -o \
            -iname '*.dll16' -o -iname '*.exe16' -o -iname '*.mui' \) -print0 |
        xargs -0 -r cp -a --remove-destination --parents -t "$target"
    )
}
