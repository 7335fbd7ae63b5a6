#!/bin/sh
# How long a publisher waits for a medium once the launchers are built: make medium for
# the example kit (examples/publisher), as it stands and with one button moved a pixel
# (a changed layout), make preview, and the kit's setup-builder (make kit, unpacked),
# each timed from outside; medians of ROUNDS (after one warm-up each). The ISO and the
# checksums are part of each medium.
# Usage: bench/medium.sh [rounds]
set -eu
rounds=${1:-5}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$top/examples/publisher" "$work/kit"
kit=$work/kit
inputs() {
  echo "LAYOUT=$kit/layout.ini ARTWORK=$kit/artwork.png ARTWORK2X=$kit/artwork2x.png CONTENT=$kit/content"
}
timed() {  # prints the seconds one make takes
  start=$(date +%s.%N)
  # shellcheck disable=SC2046
  make -s -C "$top" "$@" $(inputs) COMPANY=Example PRODUCT='Example Product' VERSION=1.0 \
    OUT="$work/out" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
  echo "$(date +%s.%N) - $start" | bc -l
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
timed medium >/dev/null  # the launchers are built here if they are not yet
make -s -C "$top" kit >/dev/null
mkdir -p "$work/unpacked"
tar -xzf "$top"/build-kit/setup-kit-*.tar.gz -C "$work/unpacked" --strip-components=1
kit_builder() {
  start=$(date +%s.%N)
  (cd "$work/unpacked" && ./setup-builder $(inputs) COMPANY=Example PRODUCT='Example Product' \
    VERSION=1.0 OUT="$work/kit-out" >"$work/log" 2>&1) || { cat "$work/log" >&2; exit 1; }
  echo "$(date +%s.%N) - $start" | bc -l
}
for what in unchanged moved preview builder; do
  for i in $(seq 0 "$rounds"); do
    case $what in
      unchanged) t=$(timed medium) ;;
      moved)
        # One button a pixel to the right, then back: a changed layout every round.
        if [ $((i % 2)) = 0 ]; then sed -i 's/^place = 40, 290,/place = 41, 290,/' "$kit/layout.ini"
        else sed -i 's/^place = 41, 290,/place = 40, 290,/' "$kit/layout.ini"; fi
        t=$(timed medium) ;;
      preview) t=$(timed preview) ;;
      builder) t=$(kit_builder) ;;
    esac
    [ "$i" -gt 0 ] && echo "$t" >> "$work/$what"
  done
done
printf '\n%-46s %10s\n' "the example kit, median of $rounds rounds" "seconds"
printf '%-46s %10.2f\n' "make medium, inputs unchanged" "$(median < "$work/unchanged")"
printf '%-46s %10.2f\n' "make medium, one button moved a pixel" "$(median < "$work/moved")"
printf '%-46s %10.2f\n' "make preview" "$(median < "$work/preview")"
printf '%-46s %10.2f\n' "the kit's setup-builder, inputs unchanged" "$(median < "$work/builder")"
