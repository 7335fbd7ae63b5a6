#!/bin/sh
# Builds the layout editor page, build-editor/layout-editor.html: the layout rules of
# tools/ compiled to WebAssembly by emscripten, and medium_check itself (every check of
# the pictures, with libjpeg-turbo, giflib, zlib and libpng built for the page from
# Debian's source packages, once, in build-editor/deps), the page's TypeScript checked
# by tsc and bundled by esbuild, all inlined into one file that works opened from disk.
# Usage: scripts/editor.sh [build-folder]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/${1:-build-editor}
mkdir -p "$out"
. "$top/scripts/picture-sources.sh"
. "$top/scripts/progress.sh"
# Emscripten finds Debian's JavaScript packages (acorn) with this machine's node only
# through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
deps=$out/deps

# The picture libraries for the page, each step's failure returned (a step run in the
# background keeps no set -e). libjpeg-turbo's SIMD code is left out; its word size is
# told (CMake's probe reads it wrong under emscripten).
build_libraries() {
  fetch_picture_sources "$deps" editor || return 1
  fetch_source "$deps/src" zlib editor || return 1
  zlib_src=$source_dir
  fetch_source "$deps/src" libpng1.6 editor || return 1
  png_src=$source_dir
  emcmake cmake -S "$jpeg_src" -B "$deps/jpeg-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_INSTALL_LIBDIR="$deps/lib" -DENABLE_SHARED=OFF \
    -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DSIZE_T=4 -DHAVE_SIZE_T=TRUE || return 1
  cmake --build "$deps/jpeg-build" --target jpeg-static -j"$(nproc)" || return 1
  cp "$deps/jpeg-build/libjpeg.a" "$deps/lib/" || return 1
  cp "$jpeg_src/jpeglib.h" "$jpeg_src/jmorecfg.h" "$jpeg_src/jerror.h" \
    "$deps/jpeg-build/jconfig.h" "$deps/include/" || return 1
  # giflib, zlib (what libpng calls of it) and libpng are a handful of C files each.
  library() {  # NAME SOURCE-FOLDER FILES...
    name=$1 from=$2
    shift 2
    mkdir -p "$deps/$name-build"
    for c in "$@"; do
      emcc -O2 -I"$from" -I"$deps/include" -c "$from/$c.c" -o "$deps/$name-build/$c.o" || return 1
    done
    emar rcs "$deps/lib/lib$name.a" "$deps/$name-build"/*.o
  }
  # shellcheck disable=SC2086
  library gif "$gif_src" $gif_files || return 1
  cp "$gif_src/gif_lib.h" "$deps/include/"
  library z "$zlib_src" adler32 compress crc32 deflate infback inffast inflate inftrees trees \
    uncompr zutil || return 1
  cp "$zlib_src/zlib.h" "$zlib_src/zconf.h" "$deps/include/"
  cp "$png_src/scripts/pnglibconf.h.prebuilt" "$png_src/pnglibconf.h"
  library png "$png_src" png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil \
    pngset pngtrans pngwio pngwrite pngwtran pngwutil || return 1
  cp "$png_src/png.h" "$png_src/pngconf.h" "$png_src/pnglibconf.h" "$deps/include/"
}
if [ ! -f "$deps/lib/libpng.a" ]; then
  echo "editor: building libjpeg-turbo, giflib, zlib and libpng for the page, once: usually under a minute (log: $out/deps-build.log)"
  mkdir -p "$out"
  long_step editor "$out/deps-build.log" build_libraries || {
    tail -20 "$out/deps-build.log" >&2
    echo "editor: the picture libraries could not be built (log: $out/deps-build.log)" >&2
    exit 1
  }
fi
# The page's build and test packages, as the lock file pins them.
if [ ! -d "$top/editor/node_modules" ] ||
  [ "$top/editor/package-lock.json" -nt "$top/editor/node_modules/.package-lock.json" ]; then
  echo "editor: installing the page's packages (npm ci)"
  (cd "$top/editor" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
emcc -std=c++20 -O2 -Wall -Werror \
  -I"$top/tools" -I"$top/framework" \
  "$top/editor/rules/entry.cpp" "$top/tools/Layout.cpp" "$top/tools/Url.cpp" \
  "$top/tools/Report.cpp" "$top/framework/Text.cpp" \
  -sSINGLE_FILE=1 -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=createRules \
  -sEXPORTED_FUNCTIONS=_check_layout_file,_picture_problem \
  -sEXPORTED_RUNTIME_METHODS=ccall,FS -sFORCE_FILESYSTEM=1 -sALLOW_MEMORY_GROWTH=1 \
  -o "$out/rules.js"
# medium_check as it stands, run by the page with its arguments (callMain), the demo's
# notice and icon in its files: every check of the pictures, in the build's words. It
# refuses a picture it cannot read by catching the reader's exception, as natively.
cmake "-DFILES=layout.ini=$top/res/layout.ini" -DOUT="$out/demo_layout" -P "$top/cmake/embed.cmake"
emcc -std=c++20 -O2 -fexceptions -Wall -Werror -I"$top/tools" -I"$top/framework" -I"$out" -isystem "$deps/include" \
  "$top/tools/medium_check.cpp" "$out/demo_layout.cpp" "$top/tools/Layout.cpp" "$top/tools/Url.cpp" \
  "$top/tools/Report.cpp" "$top/tools/Png.cpp" "$top/framework/Text.cpp" \
  "$top/framework/Pictures.cpp" "$top/framework/Carried.cpp" "$top/framework/CarriedWrite.cpp" \
  "$deps/lib/libpng.a" "$deps/lib/libz.a" "$deps/lib/libjpeg.a" "$deps/lib/libgif.a" \
  --embed-file "$top/res/notice.gif@/res/notice.gif" --embed-file "$top/res/MAINICON.ico@/res/MAINICON.ico" \
  -sSINGLE_FILE=1 -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=createCheck -sINVOKE_RUN=0 \
  -sEXIT_RUNTIME=0 -sEXPORTED_RUNTIME_METHODS=callMain,FS -sFORCE_FILESYSTEM=1 \
  -sALLOW_MEMORY_GROWTH=1 -o "$out/check.js"
# setup_pack, for the medium the page exports: the launchers written, and the medium's
# own files.
emcc -std=c++20 -O2 -Wall -Werror -I"$top/tools" -I"$top/framework" \
  "$top/tools/setup_pack.cpp" "$top/tools/Pack.cpp" "$top/tools/Sha256.cpp" \
  "$top/framework/Carried.cpp" "$top/framework/CarriedWrite.cpp" "$top/framework/Text.cpp" \
  -sSINGLE_FILE=1 -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=createPack -sINVOKE_RUN=0 \
  -sEXIT_RUNTIME=0 -sEXPORTED_RUNTIME_METHODS=callMain,FS -sFORCE_FILESYSTEM=1 \
  -sALLOW_MEMORY_GROWTH=1 -o "$out/pack.js"
# The launcher itself, for the page to run: the framework and the program above the seam
# as they ship, on the page's own window system (backends/web). Its waits (the loop's,
# a round's end, the interactive move) await the page, through Asyncify.
emcc -std=c++20 -O2 -fexceptions -Wall -Werror -I"$top/framework" -I"$top/src" \
  -isystem "$deps/include" "$top/backends/web/Web.cpp" "$top/backends/web/WebMain.cpp" \
  "$top/src/SETUP.cpp" "$top/src/fr_utama.cpp" "$top/src/fr_utama_dfm.cpp" "$top/src/fr_msg.cpp" \
  "$top/src/fr_msg_dfm.cpp" "$top/framework/Forms.cpp" "$top/framework/Graphics.cpp" \
  "$top/framework/URLLabel.cpp" "$top/framework/WinApi.cpp" "$top/framework/Pictures.cpp" \
  "$top/framework/Text.cpp" "$top/framework/Carried.cpp" "$deps/lib/libjpeg.a" "$deps/lib/libgif.a" \
  -sASYNCIFY -sSINGLE_FILE=1 -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=createLauncher \
  -sEXPORTED_FUNCTIONS=_run_launcher,_malloc,_free -sEXPORTED_RUNTIME_METHODS=ccall \
  -sALLOW_MEMORY_GROWTH=1 -o "$out/launcher.js"
(cd "$top/editor" && npx tsc -p .)
node "$top/editor/build.mjs" "$out/rules.js" "$out/check.js" "$out/pack.js" "$out/launcher.js" \
  "$out/layout-editor.html"
echo "editor: $out/layout-editor.html"
