#!/bin/sh
# Cross-builds SETUP.EXE for 32-bit Windows (and the tests' stand-in installer) into a
# build folder: SETUP.bare.EXE as built, and SETUP.EXE, a copy carrying the demo. libjpeg-turbo and giflib are built for Windows from Debian's own source
# packages, once per build folder, into <folder>/deps.
# Further arguments go to CMake (a publisher's pictures: -DSETUP_ARTWORK=...). The
# libraries may be shared between build folders: WINDOWS_DEPS names the folder.
# Usage: scripts/windows.sh [build-folder] [cmake arguments...]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/picture-sources.sh"
. "$top/scripts/progress.sh"
case ${1:-build-win} in
  /*) out=$1 ;;
  *) out=$top/${1:-build-win} ;;
esac
[ $# -gt 0 ] && shift
deps=${WINDOWS_DEPS:-$out/deps}
toolchain=$top/cmake/mingw-i686.cmake
jobs=$(nproc)

# libjpeg-turbo and giflib from Debian's source packages, cross-built once per folder
# (each step's failure returned: a step run in the background keeps no set -e).
build_libraries() {
  fetch_picture_sources "$deps" windows || return 1
  # libjpeg-turbo's cross build needs an explicit prefix; its SIMD code is left out.
  cmake -S "$jpeg_src" -B "$deps/jpeg-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_INSTALL_LIBDIR="$deps/lib" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF || return 1
  cmake --build "$deps/jpeg-build" -j"$jobs" || return 1
  cmake --install "$deps/jpeg-build" || return 1
  # giflib's library is a handful of C files; its makefile builds for the host only.
  mkdir -p "$deps/gif-build"
  for c in $gif_files; do
    i686-w64-mingw32-gcc-win32 -O2 -c "$gif_src/$c.c" -o "$deps/gif-build/$c.o" || return 1
  done
  i686-w64-mingw32-ar rcs "$deps/lib/libgif.a" "$deps"/gif-build/*.o || return 1
  cp "$gif_src/gif_lib.h" "$deps/include/"
}
if [ ! -f "$deps/lib/libjpeg.a" ] || [ ! -f "$deps/lib/libgif.a" ]; then
  mkdir -p "$deps"
  echo "windows: building libjpeg-turbo and giflib for Windows, once per build folder: usually under a minute (log: $deps/build.log)"
  long_step windows "$deps/build.log" build_libraries || {
    tail -20 "$deps/build.log" >&2
    echo "windows: the picture libraries could not be built (log: $deps/build.log)" >&2
    exit 1
  }
fi

# The demo is written into a copy of SETUP.EXE by the Linux build's medium_check and
# setup_pack (SETUP_HOST_BUILD, by default build/), made first if need be.
host=${SETUP_HOST_BUILD:-$top/build}
[ -f "$host/CMakeCache.txt" ] ||
  cmake -S "$top" -B "$host" -DCMAKE_BUILD_TYPE=Release -DSETUP_TESTS=OFF >/dev/null
cmake --build "$host" --target medium_check setup_pack -j"$jobs" >/dev/null
cmake -S "$top" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DSETUP_WINDOWS_DEPS="$deps" -DSETUP_HOST_TOOLS="$host" "$@" >/dev/null
cmake --build "$out" -j"$jobs"
