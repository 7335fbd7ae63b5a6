#!/bin/sh
# Runs the tests of SETUP.EXE under Wine, each on its own Xvfb.
# Usage: scripts/wine-tests.sh [linux-build-folder] [windows-build-folder] [test options]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/${1:-build}
windows=${2:-build-win}
[ $# -gt 2 ] && shift 2 || set --
WINEPREFIX=$("$top/scripts/wine-prefix.sh" "$windows")
export WINEPREFIX WINDOWS_BUILD="$top/$windows"
exec "$build/tests/wine_tests" "$@"
