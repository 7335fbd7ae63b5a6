#!/bin/sh
# Instructions executed from exec until the window stands at full size and idle (1.5 s
# after), counted by valgrind's callgrind, which counts the same on a busy machine as
# on an idle one: the launcher side by side with the reference client (the same JPEG
# decoded with libjpeg, the same frameless window and grow-in), at 96 and at 192 pixels
# per inch. The pointer stands outside the window; a second count of the launcher with
# the pointer inside adds what its first pointer event costs (the cursor, made then
# through the desktop's cursor theme, and only then).
# With a Windows build folder in WINDOWS_BUILD, SETUP.EXE and the Win32 reference
# (grow_ref_win.exe) are counted too, under Wine: callgrind follows Wine's loader into
# the program's own process, whose count is almost all Wine's own start-up.
# Usage: bench/instructions.sh [build-folder] [other-SETUP]
set -eu
build=${1:-build}
other=${2:-}
top=$(cd "$(dirname "$0")/.." && pwd)
b="$top/$build"
. "$top/scripts/xvfb.sh"
out=$(mktemp -d)
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
count() {  # SIZE POINTER PROGRAM [ARGS...]: prints the count
  size=$1 pointer=$2
  shift 2
  if [ "$pointer" = outside ]; then xdotool mousemove 0 0; else xdotool mousemove 960 600; fi
  "$b/bench/probe" -s "$size" -i 1 valgrind --tool=callgrind --callgrind-out-file="$out/cg" \
    "$@" >/dev/null 2>&1
  sed -n 's/^summary: //p' "$out/cg"
}
row() {  # LABEL SETUP REFERENCE
  printf '%-46s %12s %12s %8.2f\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)"
}
printf '%-46s %12s %12s %8s\n' "instructions, exec to idle at full size" "SETUP" "reference" "ratio"
for dpi in 96 192; do
  start_xvfb -noreset -screen 0 1920x1200x24
  echo "Xft.dpi: $dpi" | xrdb -nocpp -load -
  if [ "$dpi" = 96 ]; then
    size=466x293 picture=$top/res/background.jpg
  else
    size=932x586 picture=$top/res/background2x.jpg
  fi
  ref=$(count "$size" outside "$b/bench/grow_ref" "$picture" "$size")
  setup=$(count "$size" outside "$b/SETUP")
  row "at $dpi ppi" "$setup" "$ref"
  with_pointer=$(count "$size" inside "$b/SETUP")
  row "at $dpi ppi, pointer inside (its cursor made)" "$with_pointer" "$ref"
  if [ -n "$other" ]; then
    row "at $dpi ppi, other build" "$(count "$size" outside "$other")" "$ref"
  fi
  kill "$xvfb"
done

windows=${WINDOWS_BUILD:+$top/$WINDOWS_BUILD}
if [ -n "$windows" ] && [ -f "$windows/SETUP.EXE" ]; then
  start_xvfb -noreset -screen 0 1024x768x24
  WINEPREFIX=$("$top/scripts/wine-prefix.sh" "$WINDOWS_BUILD")
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  cp "$windows/SETUP.EXE" "$windows/grow_ref_win.exe" "$out/"
  wineserver -p
  wine_count() {  # EXE: the count of the process that ran it
    rm -f "$out"/w.*
    (cd "$out" && "$b/bench/probe" -s 466x293 -i 1 valgrind --tool=callgrind \
      --trace-children=yes --trace-children-skip='*wineserver*' \
      --callgrind-out-file="$out/w.%p" wine "$1" >/dev/null 2>&1) || true
    for f in "$out"/w.*; do
      grep -q "^cmd: .*$1" "$f" && sed -n 's/^summary: //p' "$f"
    done | sort -n | tail -1
  }
  xdotool mousemove 0 0
  row "SETUP.EXE under Wine, at 96 ppi" "$(wine_count SETUP.EXE)" "$(wine_count grow_ref_win.exe)"
  wineserver -k
  kill "$xvfb"
fi
rm -rf "$out"
