#!/bin/sh
# Starts the launcher from a demo medium: a folder holding the launcher and a
# stand-in installer "Setup/setup qrb.exe" that says it ran. Without a display the
# launcher runs on a private X server, and a screenshot of it is saved. With
# "windows" as second argument it is SETUP.EXE of a Windows build folder, under Wine.
# Usage: scripts/run.sh [build-folder] [linux|windows]
set -eu
build=${1:-build}
platform=${2:-linux}
top=$(cd "$(dirname "$0")/.." && pwd)
medium="$top/$build/medium"
mkdir -p "$medium/Setup"
if [ "$platform" = windows ]; then
  WINEPREFIX=$("$top/scripts/wine-prefix.sh" "$build")
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  cp "$top/$build/SETUP.EXE" "$medium/SETUP.EXE"
  cp "$top/$build/stand_in_installer.exe" "$medium/Setup/setup qrb.exe"
  set -- wine SETUP.EXE
  find_window() { xdotool search --onlyvisible --name '^Setup$' 2>/dev/null | head -n 1; }
  echo "the stand-in installer notes each start in $medium/installer.log"
else
  cp "$top/$build/SETUP" "$medium/SETUP.x86_64"  # not SETUP: the folder Setup is beside it
  cat > "$medium/Setup/setup qrb.exe" <<'SH'
#!/bin/sh
echo "setup qrb.exe: the stand-in installer ran in $(pwd)"
SH
  chmod +x "$medium/Setup/setup qrb.exe"
  set -- ./SETUP.x86_64
  find_window() { xdotool search --all --pid "$launcher" --onlyvisible --classname frm_utama 2>/dev/null | head -n 1; }
fi
cd "$medium"

if [ -n "${DISPLAY:-}" ]; then
  echo "launcher: $medium/${2:-$1} (close it with its exit button)"
  exec "$@"
fi

# No display: a private Xvfb, the launcher on it, a screenshot once it stands at full size.
. "$top/scripts/xvfb.sh"
start_xvfb -screen 0 1024x768x24
trap 'kill $xvfb 2>/dev/null || true' EXIT
"$@" &
launcher=$!
window=""
for _ in $(seq 300); do
  window=$(find_window) || true
  if [ -n "$window" ] && [ "$(xwininfo -id "$window" | grep -cE 'Width: 466|Height: 293')" = 2 ]; then break; fi
  sleep 0.1
done
shot="$top/$build/shot.png"
import -window root "$shot"
echo "no DISPLAY: ran the launcher on a private X server ($DISPLAY); screenshot saved to $shot"
# Close it with its own exit button, as a user would.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 233)) $((Y + 219)) click 1
wait "$launcher" && echo "launcher exited with code 0"
