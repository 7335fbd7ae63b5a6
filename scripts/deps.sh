#!/bin/sh
# Installs the Debian packages the launcher needs to build, run and be tested, if any
# is missing. Needs root (or sudo) only when something has to be installed.
set -eu
packages="cmake make g++ pkg-config libx11-dev libxext-dev libxrandr-dev libjpeg62-turbo-dev
  libgif-dev libxfixes-dev libbsd-dev libgtest-dev xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick openbox feh bc
  clang libclang-rt-14-dev valgrind xserver-xorg-core xserver-xorg-video-dummy i3-wm
  g++-mingw-w64-i686 dpkg-dev wine wine32 xorriso"
as_root=""
if [ "$(id -u)" != 0 ]; then as_root=sudo; fi
# The Windows build runs under 32-bit Wine (i386 packages), and builds its picture
# libraries from Debian's source packages (deb-src lines).
refresh=""
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $as_root dpkg --add-architecture i386
  refresh=yes
fi
if ! grep -rqs '^deb-src\|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && $as_root sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $as_root tee -a /etc/apt/sources.list >/dev/null
  fi
  refresh=yes
fi
missing=""
for p in $packages; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing="$missing $p"
done
[ -z "$missing" ] && [ -z "$refresh" ] && exit 0
if [ -n "$as_root" ] && ! command -v sudo >/dev/null; then
  echo "deps: need root to install:$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -qq
[ -z "$missing" ] && exit 0
echo "installing:$missing"
# shellcheck disable=SC2086
$as_root apt-get install -y -qq --no-install-recommends $missing >/dev/null
