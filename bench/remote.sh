#!/bin/sh
# The launcher over a slow display connection: exec to full size through
# bench/delay_proxy at round trips of 2, 20 and 100 ms, on a bare server and under
# openbox, as medians of ROUNDS runs. A second launcher binary (another build of it) may
# be measured side by side in the same run.
# Usage: bench/remote.sh [build-folder] [rounds] [other-SETUP]
set -eu
build=${1:-build}
rounds=${2:-3}
other=${3:-}
top=$(cd "$(dirname "$0")/.." && pwd)
b="$top/$build"
. "$top/scripts/xvfb.sh"
out=$(mktemp -d)
pids=""
trap 'for p in $pids; do kill $p 2>/dev/null || true; done; rm -rf "$out"' EXIT
medium="$out/medium"
mkdir -p "$medium"
cp "$b/SETUP" "$medium/SETUP"
who_list="SETUP"
if [ -n "$other" ]; then
  cp "$other" "$medium/OTHER"
  who_list="SETUP OTHER"
fi
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

printf '%-10s %-8s %-6s %12s\n' "round trip" desktop binary "full size, s"
for desktop in bare openbox; do
  start_xvfb -screen 0 1024x768x24
  pids="$pids $xvfb"
  server=${DISPLAY#:}
  if [ "$desktop" = openbox ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    pids="$pids $!"
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.1; done
  fi
  for rt in 2 20 100; do
    mkfifo "$out/number"
    "$b/bench/delay_proxy" "$rt" "$server" >"$out/number" &
    proxy=$!
    pids="$pids $proxy"
    read -r n <"$out/number"
    rm "$out/number"
    for who in $who_list; do
      : >"$out/times"
      for i in $(seq "$rounds"); do
        # probe watches the server directly; only the launcher goes through the link
        (cd "$medium" && "$b/bench/probe" -s 466x293 -i 0 env DISPLAY="127.0.0.1:$n" "./$who") |
          awk '{printf "%.2f\n", $2 / 1000}' >>"$out/times"
      done
      printf '%-10s %-8s %-6s %12s\n' "${rt} ms" "$desktop" "$who" "$(median <"$out/times")"
    done
    kill "$proxy"
  done
  kill "$xvfb"
done
