#!/bin/sh
# Fuzzes the picture readers, the publisher's rules (the layout reader, the address
# rule, the PNG check) and the reader of what a launcher carries with libFuzzer: first every kept finding is run again as a
# regression case, then each target gets a campaign of the given length, seeded with
# the project's own pictures and the small inputs tests/fuzz/make-seeds.sh makes. No
# input may make a target ask for more than 256 MB.
# Usage: scripts/fuzz.sh [seconds-per-reader] [build-folder]
set -eu
seconds=${1:-20}
build=${2:-build-fuzz}
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/picture-sources.sh"
deps=$top/$build/deps
# libjpeg-turbo and giflib from Debian's source packages, built once per build folder
# with the targets' own instrumentation: the fuzzer then steers by the decoders' edges
# too, and AddressSanitizer sees their reads and writes. (libjpeg-turbo's SIMD code is
# assembly, which nothing instruments: it is left out, as in its own fuzzing.)
if [ ! -f "$deps/lib/libjpeg.a" ] || [ ! -f "$deps/lib/libgif.a" ]; then
  echo "fuzz: building instrumented libjpeg-turbo and giflib (once per build folder)"
  fetch_picture_sources "$deps" fuzz
  flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
  CC=clang cmake -S "$jpeg_src" -B "$deps/jpeg-build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_INSTALL_LIBDIR="$deps/lib" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >/dev/null
  cmake --build "$deps/jpeg-build" -j"$(nproc)" >/dev/null
  cmake --install "$deps/jpeg-build" >/dev/null
  mkdir -p "$deps/gif-build"
  for c in $gif_files; do
    # shellcheck disable=SC2086
    clang $flags -c "$gif_src/$c.c" -o "$deps/gif-build/$c.o"
  done
  ar rcs "$deps/lib/libgif.a" "$deps"/gif-build/*.o
  cp "$gif_src/gif_lib.h" "$deps/include/"
fi
CC=clang CXX=clang++ cmake -S "$top" -B "$top/$build" -DSETUP_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DJPEG_INCLUDE_DIR="$deps/include" -DJPEG_LIBRARY="$deps/lib/libjpeg.a" \
  -DGIF_INCLUDE_DIR="$deps/include" -DGIF_LIBRARY="$deps/lib/libgif.a" >/dev/null
cmake --build "$top/$build" -j"$(nproc)" >/dev/null
limits="-malloc_limit_mb=256 -rss_limit_mb=512 -timeout=10"
seeds=$top/$build/seeds
[ -d "$seeds/carried" ] || "$top/tests/fuzz/make-seeds.sh" "$seeds"
for reader in jpeg gif icon layout url png carried; do
  fuzzer="$top/$build/tests/fuzz/fuzz_$reader"
  regressions="$top/tests/fuzz/regressions/$reader"
  # shellcheck disable=SC2086
  if ls "$regressions"/* >/dev/null 2>&1; then
    "$fuzzer" $limits -runs=0 "$regressions" 2>"$top/$build/$reader-regressions.log" ||
      { cat "$top/$build/$reader-regressions.log"; exit 1; }
  fi
  # The corpus stays in the build folder: a campaign goes on where the last one ended.
  corpus="$top/$build/corpus-$reader"
  mkdir -p "$corpus"
  case $reader in
    jpeg) cp "$top/res/background.jpg" "$corpus/" ;;
    gif) cp "$top/res/notice.gif" "$corpus/" ;;
    icon) cp "$top/res/MAINICON.ico" "$corpus/" ;;
    # What a real launcher carries: the demo's parts, as the build wrote them.
    carried) [ ! -f "$top/build/demo/demo.carried" ] || cp "$top/build/demo/demo.carried" "$corpus/" ;;
    *) ;;
  esac
  cp "$seeds/$reader"/* "$corpus/"
  log="$top/$build/$reader.log"
  # Small inputs run fast through the instrumented decoders; an icon needs room for its
  # six images.
  max_len=4096
  [ "$reader" = icon ] && max_len=65536
  [ "$reader" = png ] && max_len=16384
  [ "$reader" = carried ] && max_len=262144
  # shellcheck disable=SC2086
  if ! (cd "$top/$build" && "$fuzzer" $limits -max_len=$max_len -max_total_time="$seconds" \
    -print_final_stats=1 \
    -artifact_prefix="$top/$build/$reader-" "$corpus" >"$log" 2>&1); then
    tail -n 40 "$log"
    echo "fuzz: $reader: a finding, kept in $top/$build/$reader-*" >&2
    exit 1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  echo "fuzz: $reader: ${runs:-?} runs in ${seconds}s, no finding"
done
