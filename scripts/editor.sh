#!/bin/sh
# Builds the layout editor page, build-editor/layout-editor.html: the layout rules of
# tools/ compiled to WebAssembly by emscripten, the page's TypeScript checked by tsc
# and bundled by esbuild, all inlined into one file that works opened from disk.
# Usage: scripts/editor.sh [build-folder]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/${1:-build-editor}
mkdir -p "$out"
# The page's build and test packages, as the lock file pins them.
if [ ! -d "$top/editor/node_modules" ] ||
  [ "$top/editor/package-lock.json" -nt "$top/editor/node_modules/.package-lock.json" ]; then
  echo "editor: installing the page's packages (npm ci)"
  (cd "$top/editor" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
# Emscripten finds Debian's JavaScript packages (acorn) with this machine's node only
# through NODE_PATH.
NODE_PATH=/usr/share/nodejs emcc -std=c++20 -O2 -Wall -Werror \
  -I"$top/tools" -I"$top/framework" \
  "$top/editor/rules/entry.cpp" "$top/tools/Layout.cpp" "$top/tools/Url.cpp" \
  "$top/tools/Report.cpp" "$top/framework/Text.cpp" \
  -sSINGLE_FILE=1 -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=createRules \
  -sEXPORTED_FUNCTIONS=_check_layout_file,_picture_problem \
  -sEXPORTED_RUNTIME_METHODS=ccall,FS -sFORCE_FILESYSTEM=1 -sALLOW_MEMORY_GROWTH=1 \
  -o "$out/rules.js"
(cd "$top/editor" && npx tsc -p .)
node "$top/editor/build.mjs" "$out/rules.js" "$out/layout-editor.html"
echo "editor: $out/layout-editor.html"
