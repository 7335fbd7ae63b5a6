#!/bin/sh
# Draws the example artwork and the same drawing at twice the size with ImageMagick:
# a window with rounded corners (see-through, as a PNG's alpha gives them), a title in
# the drag band and the buttons the layout puts hot spots over. Run it again after
# changing the drawing; a publisher draws their own in any image editor instead.
# Usage: examples/publisher/make-artwork.sh  (writes artwork.png and artwork2x.png here)
set -eu
cd "$(dirname "$0")"
draw() {
  s=$1 out=$2
  n() { echo $(($1 * s)); }
  button() {  # LEFT TOP WIDTH HEIGHT COLOUR TEXT
    set -- "$@"
    printf '%s\n' -fill "$5" -draw "roundrectangle $(n "$1"),$(n "$2") $(($(n $(($1 + $3))) - 1)),$(($(n $(($2 + $4))) - 1)) $(n 8),$(n 8)" \
      -fill white -pointsize "$(n 16)" -annotate "+$(n $(($1 + 16)))+$(n $(($2 + $4 / 2 + 6)))" "$6"
  }
  # The drawing, as arguments a line each (texts have spaces; no shell reads them again).
  {
    printf '%s\n' -size "$(n 640)x$(n 400)" xc:none -fill '#1d3557' \
      -draw "roundrectangle 0,0 $(($(n 640) - 1)),$(($(n 400) - 1)) $(n 24),$(n 24)" \
      -fill '#274c77' -draw "rectangle 0,$(n 56) $(($(n 640) - 1)),$(n 57)" \
      -font DejaVu-Sans-Bold -fill white -pointsize "$(n 22)" -annotate "+$(n 24)+$(n 37)" \
      "Example Product 1.0" \
      -font DejaVu-Sans -fill '#a8dadc' -pointsize "$(n 15)" -annotate "+$(n 40)+$(n 120)" \
      "Thank you for choosing Example Product." -annotate "+$(n 40)+$(n 146)" \
      "Install it, read about it, or look around the disc first."
    button 40 290 170 50 '#2a9d8f' 'Install'
    button 235 290 170 50 '#457b9d' 'Read me'
    button 430 290 170 50 '#457b9d' 'Browse the disc'
    button 540 356 80 30 '#e63946' 'Exit'
    printf '%s\n' -fill '#a8dadc' -pointsize "$(n 14)" -annotate "+$(n 232)+$(n 377)" \
      "www.example.com" -depth 8 "PNG32:$out"
  } | tr '\n' '\0' | xargs -0 convert
}
draw 1 artwork.png
draw 2 artwork2x.png
