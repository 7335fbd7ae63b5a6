#!/bin/sh
# Builds the launchers once, carrying nothing, into FOLDER: SETUP.x86_64 and
# SETUP.aarch64 in the Debian 11 root (scripts/old-linux.sh), SETUP.EXE cross-built
# (with the demo's stand-in installer beside it); with TOOLS=1 also the builder's own
# programs for the kit, in FOLDER/bin. Again only when a source changed since the last
# build of them (each build itself remakes only what changed). setup_pack writes a
# publisher's layout into copies of them.
# Usage: [TOOLS=1] [SETUP_HOST_BUILD=build] scripts/launchers.sh FOLDER
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
launchers=$1
# A source newer than the marker of the last build (the launchers' own, and the kit's
# builder's: a build without TOOLS leaves the builder as it was).
newer() {
  [ ! -f "$1" ] || [ -n "$(find "$top/src" "$top/framework" "$top/backends" "$top/cmake" \
    "$top/CMakeLists.txt" "$top/tests/windows" "$top/tools" -newer "$1" -print -quit)" ]
}
stale() {
  newer "$launchers/.built" || { [ -n "${TOOLS:-}" ] && newer "$launchers/bin/.built"; }
}
stale || exit 0
echo "launchers: building the launchers once: for Linux, x86_64 and aarch64 (in a Debian 11 root, for old systems), and for Windows${TOOLS:+, and the kit's builder}"
mkdir -p "$launchers"
rm -f "$launchers/.built"
[ -z "${TOOLS:-}" ] || rm -f "$launchers/bin/.built"
TOOLS=${TOOLS:+$launchers/bin} "$top/scripts/old-linux.sh" "${OLD_LINUX:-$top/build-old-linux}" \
  "$launchers/SETUP.x86_64" "$launchers/SETUP.aarch64"
# The picture libraries are shared with the everyday Windows build (made once).
WINDOWS_DEPS="${WINDOWS_DEPS:-$top/build-win/deps}" \
  "$top/scripts/windows.sh" "$launchers/windows" -DSETUP_TESTS=OFF -DSETUP_STAND_IN=ON >/dev/null
cp "$launchers/windows/SETUP.bare.EXE" "$launchers/SETUP.EXE"
cp "$launchers/windows/stand_in_installer.exe" "$launchers/stand_in_installer.exe"
touch "$launchers/.built"
[ -z "${TOOLS:-}" ] || touch "$launchers/bin/.built"
