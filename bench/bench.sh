#!/bin/sh
# Start-up, memory and idle cost of the launcher, measured from outside on a private
# Xvfb, side by side in one run with the least Xlib client doing the same (it decodes
# the same JPEG with libjpeg, maps a frameless window with the picture and grows it in
# the same 137 steps), and with feh showing the JPEG frameless. Prints medians and
# ratios, then the instructions each executes (bench/instructions.sh).
# A second launcher binary (another build of it) may be measured in the same run.
# With a Windows build folder in WINDOWS_BUILD (holding SETUP.EXE), a Windows section
# follows: under Wine, start to full size side by side with a minimal Win32 program doing
# the same 137 steps, and the size of SETUP.EXE. Wine figures are not Windows figures.
# At 192 pixels per inch the launcher is measured with its 2x artwork against a build
# without it.
# The launcher runs twice each round: as on a machine with no desktop session (no bus
# at all), and with a session bus whose accessibility bus is up, where it registers
# with the screen readers' registry after its grow-in ("SETUP, a11y bus").
# Usage: bench/bench.sh [build-folder] [rounds] [idle-seconds] [other-SETUP]
set -eu
build=${1:-build}
rounds=${2:-11}
idle=${3:-5}
other=${4:-}
top=$(cd "$(dirname "$0")/.." && pwd)
b="$top/$build"
. "$top/scripts/xvfb.sh"
start_xvfb -screen 0 1024x768x24
out=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$out"' EXIT
medium="$out/medium"
mkdir -p "$medium"
cp "$b/SETUP" "$medium/SETUP"
who_list="setup a11y feh ref"
if [ -n "$other" ]; then
  cp "$other" "$medium/OTHER"
  who_list="setup a11y other feh ref"
fi
# No bus but the one started here, and that one only where it is asked for.
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
bus_address=$(echo "$bus" | sed -n 1p)
bus_pid=$(echo "$bus" | sed -n 2p)
trap 'kill $xvfb $bus_pid 2>/dev/null || true; rm -rf "$out"' EXIT
# The accessibility bus is up before the first round, as on a desktop.
DBUS_SESSION_BUS_ADDRESS=$bus_address dbus-send --session --print-reply --dest=org.a11y.Bus \
  /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null

echo "rounds: $rounds, idle window: ${idle}s (the first round of each is a warm-up and is dropped)"
for i in $(seq 0 "$rounds"); do
  # Alternate the order so neither always runs on a warmer machine.
  for who in $who_list; do
    case $who in
      setup) line=$(cd "$medium" && "$b/bench/probe" -s 466x293 -i "$idle" ./SETUP) ;;
      a11y) line=$(cd "$medium" && DBUS_SESSION_BUS_ADDRESS=$bus_address \
                     "$b/bench/probe" -s 466x293 -i "$idle" ./SETUP) ;;
      other) line=$(cd "$medium" && "$b/bench/probe" -s 466x293 -i "$idle" ./OTHER) ;;
      feh) line=$("$b/bench/probe" -i "$idle" feh -x -g +279+237 "$top/res/background.jpg") ;;
      ref) line=$("$b/bench/probe" -s 466x293 -i 0 "$b/bench/grow_ref" "$top/res/background.jpg") ;;
    esac
    [ "$i" -gt 0 ] && echo "$line" >> "$out/$who"
  done
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
col() { awk -v c="$2" '{print $c}' "$out/$1" | median; }
s_map=$(col setup 1); f_map=$(col feh 1); r_map=$(col ref 1)
s_full=$(col setup 2); r_full=$(col ref 2)
s_idle=$(col setup 3); f_idle=$(col feh 3)
s_rss=$(col setup 4); f_rss=$(col feh 4); r_rss=$(col ref 4)
printf '%-34s %10s %10s %10s\n' "median of $rounds rounds" "SETUP" "reference" "ratio"
printf '%-34s %10s %10s %10.2f\n' "exec to mapped, ms (ref: Xlib)" "$s_map" "$r_map" "$(echo "$s_map / $r_map" | bc -l)"
printf '%-34s %10s %10s %10.2f\n' "exec to full size, ms (ref: Xlib)" "$s_full" "$r_full" "$(echo "$s_full / $r_full" | bc -l)"
printf '%-34s %10s %10s %10.2f\n' "peak RSS, KB (ref: Xlib)" "$s_rss" "$r_rss" "$(echo "$s_rss / $r_rss" | bc -l)"
printf '%-34s %10s %10s %10.2f\n' "exec to mapped, ms (ref: feh -x)" "$s_map" "$f_map" "$(echo "$s_map / $f_map" | bc -l)"
printf '%-34s %10s %10s\n' "peak RSS, KB (ref: feh -x)" "$s_rss" "$f_rss"
printf '%-34s %10s %10s\n' "CPU while idle ${idle}s, ms (ref: feh)" "$s_idle" "$f_idle"
a_map=$(col a11y 1); a_full=$(col a11y 2); a_rss=$(col a11y 4); a_idle=$(col a11y 3)
printf '\n%-34s %10s %10s %10s\n' "median of $rounds rounds" "a11y bus" "no bus" "ratio"
printf '%-34s %10s %10s %10.2f\n' "exec to mapped, ms" "$a_map" "$s_map" "$(echo "$a_map / $s_map" | bc -l)"
printf '%-34s %10s %10s %10.2f\n' "exec to full size, ms" "$a_full" "$s_full" "$(echo "$a_full / $s_full" | bc -l)"
printf '%-34s %10s %10s %10.2f\n' "peak RSS, KB" "$a_rss" "$s_rss" "$(echo "$a_rss / $s_rss" | bc -l)"
printf '%-34s %10s %10s\n' "CPU while idle ${idle}s, ms" "$a_idle" "$s_idle"
if [ -n "$other" ]; then
  o_map=$(col other 1); o_full=$(col other 2); o_rss=$(col other 4); o_idle=$(col other 3)
  printf '\n%-34s %10s %10s %10s\n' "median of $rounds rounds" "SETUP" "other" "ratio"
  printf '%-34s %10s %10s %10.2f\n' "exec to mapped, ms" "$s_map" "$o_map" "$(echo "$s_map / $o_map" | bc -l)"
  printf '%-34s %10s %10s %10.2f\n' "exec to full size, ms" "$s_full" "$o_full" "$(echo "$s_full / $o_full" | bc -l)"
  printf '%-34s %10s %10s %10.2f\n' "peak RSS, KB" "$s_rss" "$o_rss" "$(echo "$s_rss / $o_rss" | bc -l)"
  printf '%-34s %10s %10s\n' "CPU while idle ${idle}s, ms" "$s_idle" "$o_idle"
fi

# At 192 pixels per inch (twice the density): the launcher drawing from its 2x artwork,
# side by side with a copy carrying the demo without it, which enlarges the 1x artwork.
"$b/setup_pack" --form "$b/demo/form" --artwork "$top/res/background.jpg" \
  --notice "$top/res/notice.gif" --icon "$b/demo/icon.ico" --linux "$b/SETUP.bare" "$medium/SETUP1X"
dense_display=$DISPLAY
dense_xvfb=$xvfb
start_xvfb -noreset -screen 0 1920x1200x24
trap 'kill $dense_xvfb $xvfb $bus_pid 2>/dev/null || true; rm -rf "$out"' EXIT
echo "Xft.dpi: 192" | xrdb -nocpp -load -
for i in $(seq 0 "$rounds"); do
  for who in dense dense1x; do
    case $who in
      dense) line=$(cd "$medium" && "$b/bench/probe" -s 932x586 -i 0 ./SETUP) ;;
      dense1x) line=$(cd "$medium" && "$b/bench/probe" -s 932x586 -i 0 ./SETUP1X) ;;
    esac
    [ "$i" -gt 0 ] && echo "$line" >> "$out/$who"
  done
done
kill "$xvfb" 2>/dev/null || true
xvfb=$dense_xvfb
DISPLAY=$dense_display
d_full=$(col dense 2); d1_full=$(col dense1x 2); d_rss=$(col dense 4); d1_rss=$(col dense1x 4)
printf '\n%-34s %10s %10s %10s\n' "at 192 ppi, median of $rounds rounds" "2x artwork" "1x only" "ratio"
printf '%-34s %10s %10s %10.2f\n' "exec to full size, ms" "$d_full" "$d1_full" "$(echo "$d_full / $d1_full" | bc -l)"
printf '%-34s %10s %10s %10.2f\n' "peak RSS, KB" "$d_rss" "$d1_rss" "$(echo "$d_rss / $d1_rss" | bc -l)"

echo
"$top/bench/instructions.sh" "$build" ${other:+"$other"}

windows=${WINDOWS_BUILD:+$top/$WINDOWS_BUILD}
if [ -n "$windows" ] && [ -f "$windows/SETUP.EXE" ]; then
  WINEPREFIX=$("$top/scripts/wine-prefix.sh" "$WINDOWS_BUILD")
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  cp "$windows/SETUP.EXE" "$windows/grow_ref_win.exe" "$medium/"
  wineserver -p  # one Wine session for every round, as on a running Windows desktop
  for i in $(seq 0 "$rounds"); do
    for who in setup_exe ref_exe; do
      case $who in
        setup_exe) line=$(cd "$medium" && "$b/bench/probe" -s 466x293 -i 1 wine SETUP.EXE) ;;
        ref_exe) line=$(cd "$medium" && "$b/bench/probe" -s 466x293 -i 0 wine grow_ref_win.exe) ;;
      esac
      [ "$i" -gt 0 ] && echo "$line" >> "$out/$who"
    done
  done
  wineserver -k
  w_full=$(col setup_exe 2); wr_full=$(col ref_exe 2)
  printf '\n%-34s %10s %10s %10s\n' "under Wine, median of $rounds rounds" "SETUP.EXE" "Win32 ref" "ratio"
  printf '%-34s %10s %10s %10.2f\n' "start to full size, ms" "$w_full" "$wr_full" "$(echo "$w_full / $wr_full" | bc -l)"
  printf '%-34s %10s\n' "SETUP.EXE, bytes" "$(stat -c %s "$windows/SETUP.EXE")"
fi
