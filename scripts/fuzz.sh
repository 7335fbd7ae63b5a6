#!/bin/sh
# Fuzzes the picture readers with libFuzzer: first every kept finding is run again as a
# regression case, then each reader gets a campaign of the given length, seeded with
# the project's own pictures. No input may make a reader ask for more than 256 MB.
# Usage: scripts/fuzz.sh [seconds-per-reader] [build-folder]
set -eu
seconds=${1:-20}
build=${2:-build-fuzz}
top=$(cd "$(dirname "$0")/.." && pwd)
CC=clang CXX=clang++ cmake -S "$top" -B "$top/$build" -DSETUP_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/$build" -j"$(nproc)" >/dev/null
limits="-malloc_limit_mb=256 -rss_limit_mb=512 -timeout=10"
for reader in jpeg gif icon; do
  fuzzer="$top/$build/tests/fuzz/fuzz_$reader"
  regressions="$top/tests/fuzz/regressions/$reader"
  # shellcheck disable=SC2086
  if ls "$regressions"/* >/dev/null 2>&1; then
    "$fuzzer" $limits -runs=0 "$regressions" 2>"$top/$build/$reader-regressions.log" ||
      { cat "$top/$build/$reader-regressions.log"; exit 1; }
  fi
  corpus="$top/$build/corpus-$reader"
  mkdir -p "$corpus"
  case $reader in
    jpeg) cp "$top/res/background.jpg" "$corpus/" ;;
    gif) cp "$top/res/notice.gif" "$corpus/" ;;
    icon) cp "$top/res/MAINICON.ico" "$corpus/" ;;
  esac
  log="$top/$build/$reader.log"
  # shellcheck disable=SC2086
  if ! (cd "$top/$build" && "$fuzzer" $limits -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$top/$build/$reader-" "$corpus" >"$log" 2>&1); then
    tail -n 40 "$log"
    echo "fuzz: $reader: a finding, kept in $top/$build/$reader-*" >&2
    exit 1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  echo "fuzz: $reader: ${runs:-?} runs in ${seconds}s, no finding"
done
