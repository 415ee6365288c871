#!/usr/bin/env bash
# Makes the packages the installer tests install: the release of one build
# tree, laid out by its install step, as the package of this version, and
# the same release with a mark at the end of every file as the package of
# the next version, for the upgrade.
#
#   make_packages.sh SOURCE TREE ARCH VERSION NEXT_VERSION WORK
#
# WORK gets release/ and next/ (the files of each) and vintrelle.msi and
# vintrelle-next.msi, and for the x86_64 tree vintrelle-x86.msi, the x86
# package of the same files. Exit code 77 (skipped) when wixl or msitools is missing.
set -euo pipefail
source_dir=$1 tree=$2 arch=$3 version=$4 next_version=$5 work=$6

if ! command -v wixl >/dev/null || ! command -v msibuild >/dev/null; then
    echo "installer: wixl or msitools is not installed (Debian packages wixl, msitools):" \
        "no packages, the installer tests are skipped"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"
for component in saver kit; do
    cmake --install "$tree" --component "$component" --prefix "$work/release" >/dev/null
done
cp -a "$work/release" "$work/next"
find "$work/next" -type f -exec sh -c 'printf "\nnext build %s\n" "$0" >>"$1"' "$next_version" {} \;
"$source_dir/installer/build-msi" "$work/release" "$arch" "$version" "$work/vintrelle.msi"
"$source_dir/installer/build-msi" "$work/next" "$arch" "$next_version" "$work/vintrelle-next.msi"
# On 64-bit Windows the x86 package goes into the 32-bit folders: its layout
# is tried with this build's files, which it only places.
if [ "$arch" = x86_64 ]; then
    "$source_dir/installer/build-msi" "$work/release" i686 "$version" "$work/vintrelle-x86.msi"
fi
ls -l "$work"/*.msi
