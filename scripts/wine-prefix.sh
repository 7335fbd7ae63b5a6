#!/bin/sh
# Makes the Wine prefix the Windows build runs in (<windows-build>/wine), once, and
# prints its path. Wine's .NET and HTML engines are not wanted: no download prompts.
# Usage: scripts/wine-prefix.sh [windows-build-folder]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
prefix=$top/${1:-build-win}/wine
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
  echo "making the Wine prefix (once per build folder)" >&2
  env -u DISPLAY wineboot -i >/dev/null 2>&1
  wineserver -w
fi
echo "$prefix"
