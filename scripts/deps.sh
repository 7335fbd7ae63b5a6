#!/bin/sh
# Installs the Debian packages a command needs, if any is missing, and nothing more.
# Usage: scripts/deps.sh GROUP...   where each group is one of:
#   build    compiler, CMake, the X, JPEG, GIF and PNG development files (the demo's
#            layout is checked and written into the build's launcher by the build)
#   display  a private X server and what looks at it (for a machine without a display)
#   windows  the mingw-w64 cross compiler and Debian's source packages (deb-src lines)
#   wine     32-bit Wine (the i386 architecture)
#   medium   xorriso, debootstrap (the Linux launcher is built in a Debian 11 root),
#            ImageMagick with its Pango coder, the DejaVu and Noto fonts (the artwork's
#            shape and layout previews, names in every script as screens show them),
#            osslsigncode and openssl (signing),
#            libpng (reading a PNG artwork)
#   editor   emscripten (the layout rules compiled for the editor page, with the picture
#            libraries built for it from Debian's source packages) and the three browser
#            engines the page's tests run in: Chromium, Firefox ESR and WebKitGTK (its
#            WebDriver and a private X server for it); the page's npm packages come with
#            scripts/editor.sh
#   preview  ImageMagick with its Pango coder, the DejaVu and Noto fonts and libpng (a
#            layout's previews alone)
#   fuzz     clang with its sanitizer and libFuzzer runtimes, Debian's source packages
#            (the picture libraries are built instrumented), ImageMagick and jpegtran
#            (seed pictures)
#   test     GoogleTest, the test servers and window managers (those of GNOME, KDE,
#            Xfce, MATE and Cinnamon among them, and a compositor), valgrind, qemu-user
#            (the ARM launcher is run under it), the accessibility bus and registry with
#            the Python client screen readers use and Orca (what a screen reader finds
#            is read, and Orca is driven without speech), and every locale (Wine takes
#            its code page from it: 1252 and 932 are tried)
# Needs root (or sudo) only when something has to be installed; says so before it
# changes anything.
set -eu
packages=""
# What draws names in every script: ImageMagick's Pango coder and fonts for the scripts
# DejaVu lacks (CJK, the Indic scripts, colour emoji).
shaper="libmagickcore-6.q16-6-extra fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji"
need_i386=""
need_src=""
for group in "$@"; do
  case $group in
    build) packages="$packages cmake make g++ pkg-config libx11-dev libxext-dev libxrandr-dev
             libjpeg62-turbo-dev libgif-dev libpng-dev" ;;
    display) packages="$packages xvfb x11-utils xdotool imagemagick" ;;
    windows) packages="$packages g++-mingw-w64-i686 dpkg-dev"; need_src=yes ;;
    wine) packages="$packages wine wine32"; need_i386=yes ;;
    medium) packages="$packages xorriso debootstrap imagemagick osslsigncode openssl libpng-dev
             fonts-dejavu-core $shaper" ;;
    editor) packages="$packages emscripten chromium firefox-esr webkit2gtk-driver xvfb dpkg-dev"; need_src=yes ;;
    preview) packages="$packages imagemagick libpng-dev fonts-dejavu-core $shaper" ;;
    fuzz) packages="$packages clang libclang-rt-14-dev dpkg-dev imagemagick libjpeg-turbo-progs"
          need_src=yes ;;
    test) packages="$packages libgtest-dev libpng-dev libxfixes-dev xvfb xauth xdotool x11-utils
             x11-xserver-utils imagemagick openbox feh bc valgrind xserver-xorg-core
             xserver-xorg-video-dummy i3-wm mutter kwin-x11 dbus xfwm4 marco
             mate-settings-daemon-common muffin cinnamon-settings-daemon picom xwayland sway
             libwayland-dev qemu-user at-spi2-core python3-pyatspi orca locales-all" ;;
    *) echo "deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

# What is missing, found before anything is changed.
add_i386=""
add_src=""
if [ -n "$need_i386" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  add_i386=yes
fi
if [ -n "$need_src" ] && ! grep -rqs '^deb-src\|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  add_src=yes
fi
refresh=$add_i386$add_src
missing=""
for p in $packages; do
  case " $missing " in *" $p "*) continue ;; esac
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing="$missing $p"
done
[ -z "$missing" ] && [ -z "$refresh" ] && exit 0

as_root=""
if [ "$(id -u)" != 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "deps: need root or sudo to install:$missing${refresh:+ (and to add apt sources)}" >&2
    exit 1
  fi
  as_root=sudo
fi
# The Windows build runs under 32-bit Wine (i386 packages), and builds its picture
# libraries from Debian's source packages (deb-src lines).
if [ -n "$add_i386" ]; then
  $as_root dpkg --add-architecture i386
fi
if [ -n "$add_src" ]; then
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && $as_root sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $as_root tee -a /etc/apt/sources.list >/dev/null
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -qq
[ -z "$missing" ] && exit 0
echo "installing:$missing"
# shellcheck disable=SC2086
$as_root apt-get install -y -qq --no-install-recommends $missing >/dev/null
