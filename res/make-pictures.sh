#!/bin/sh
# Rebuilds the launcher's pictures in this folder from scratch:
#   background.jpg  the launcher's artwork (baseline JPEG, 467 x 295, 3 components)
#   background2x.jpg the same drawing at twice the size, for dense screens (932 x 586)
#   notice.gif      the completion notice (GIF89a, 500 x 300, 16 colours, entry 15 transparent)
#   MAINICON.ico    the application icon (72, 64, 48, 32, 24, 16 pixels, 32 bits per pixel)
# Needs ImageMagick (convert), python3 and the DejaVu fonts.
# The hot-spot geometry the buttons are painted under is the launcher window's
# (install 170,146 127x38; exit 170,200 127x38; web address under 134,263 200x25).
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
SANS=DejaVu-Sans
BOLD=DejaVu-Sans-Bold
URL="http://www.example.com/"

# --- artwork -------------------------------------------------------------------
# A deep blue body with a soft diagonal texture, a darker header band with the logo
# on the left and the set-up title on the right, the product's name, two rounded
# green buttons and the web address in white along the bottom.
# Drawn at scale S (1 or 2) on a W x H canvas: every place, size and point size is S
# times the 1x drawing's, so the 2x artwork is the same drawing, not an enlargement.
artwork() {
  S=$1 W=$2 H=$3 out=$4
  s() { for v in "$@"; do printf '%s' "$((v * S))"; done; }
  # A rectangle's far edge: the last pixel of the 1x pixel it ends on.
  e() { printf '%s' "$(( ($1 + 1) * S - 1 ))"; }
  convert -seed 7 -size "${W}x${H}" gradient:'#1d3f72-#0b1a33' \
    \( -size "${W}x${H}" plasma:'#1c3a66-#12305a' -blur "0x$(s 4)" -modulate 100,40 \) -compose blend \
    -define compose:args=35 -composite \
    -fill '#081226' -draw "rectangle 0,0 $(e 466),$(e 70)" \
    -fill '#2f6db5' -draw "rectangle 0,$(s 70) $(e 466),$(e 72)" \
    -fill '#f2b632' -draw "circle $(s 38),$(s 35) $(s 38),$(s 11)" \
    -fill '#081226' -draw "circle $(s 38),$(s 35) $(s 38),$(s 19)" \
    -fill '#f2b632' -draw "polygon $(s 44),$(s 41) $(s 62),$(s 59) $(s 56),$(s 63) $(s 40),$(s 46)" \
    -font "$BOLD" -pointsize "$(s 15)" -fill '#f2f2f2' -annotate "+$(s 72)+$(s 32)" 'QRB Soft' \
    -font "$SANS" -pointsize "$(s 10)" -fill '#9fb7d9' -annotate "+$(s 72)+$(s 48)" 'Perangkat lunak' \
    -font "$BOLD" -pointsize "$(s 22)" -fill white -gravity NorthEast -annotate "+$(s 18)+$(s 14)" 'Setup QRB' \
    -font "$SANS" -pointsize "$(s 11)" -fill '#9fb7d9' -annotate "+$(s 18)+$(s 44)" 'versi 2.0' \
    -gravity NorthWest \
    -font "$BOLD" -pointsize "$(s 16)" -fill '#e8eef8' -gravity North -annotate "+0+$(s 98)" 'QRB - Quick Report Builder 2.0' \
    -gravity NorthWest \
    -fill '#0a1528' -draw "roundrectangle $(s 172),$(s 149) $(e 298),$(e 186) $(s 9),$(s 9)" \
    -fill '#0a1528' -draw "roundrectangle $(s 172),$(s 203) $(e 298),$(e 240) $(s 9),$(s 9)" \
    -fill '#2e9a3e' -stroke '#8fe09a' -strokewidth "$S" \
    -draw "roundrectangle $(s 170),$(s 146) $(e 296),$(e 183) $(s 9),$(s 9)" \
    -draw "roundrectangle $(s 170),$(s 200) $(e 296),$(e 237) $(s 9),$(s 9)" -stroke none \
    -fill '#3aa849' -draw "roundrectangle $(s 173),$(s 149) $(e 293),$(e 160) $(s 7),$(s 7)" \
    -fill '#3aa849' -draw "roundrectangle $(s 173),$(s 203) $(e 293),$(e 214) $(s 7),$(s 7)" \
    -font "$BOLD" -pointsize "$(s 14)" -fill white \
    -draw "text $(s 193),$(s 155) 'Instal QRB'" -draw "text $(s 208),$(s 209) 'Keluar'" \
    -font "$SANS" -pointsize "$(s 12)" -fill white -draw "text $(s 153),$(s 267) '$URL'" \
    -attenuate 0.7 +noise Uniform \
    "$tmp/art.ppm"
  convert "$tmp/art.ppm" -strip -interlace none -sampling-factor 1x1 -quality 97 \
    -type TrueColor "$out"
}
artwork 1 467 295 background.jpg
# For screens at twice the density (or between): the launcher window's 466 x 293 at 2x.
artwork 2 932 586 background2x.jpg

# --- completion notice ---------------------------------------------------------
# Two centred lines of green capitals on white; the packer quantises to white plus
# fifteen greens and marks white (entry 15) transparent.
convert -size 500x300 xc:white -font "$BOLD" -fill '#1e8c2e' -gravity North \
  -pointsize 40 -annotate +0+108 'INSTALASI SELESAI' \
  -pointsize 40 -annotate +0+150 'TERIMA KASIH' \
  -colorspace Gray -depth 8 "$tmp/notice.pgm"
python3 pack.py gif "$tmp/notice.pgm" notice.gif

# --- icon ------------------------------------------------------------------------
sizes="72 64 48 32 24 16"
for s in $sizes; do
  r=$((s / 2)); k=$((s * 3 / 10))
  convert -size "${s}x${s}" xc:none -fill '#081226' -draw "roundrectangle 0,0 $((s-1)),$((s-1)) $((s/6)),$((s/6))" \
    -fill '#f2b632' -draw "circle $((r-1)),$((r-1)) $((r-1)),$((r-1-k))" \
    -fill '#081226' -draw "circle $((r-1)),$((r-1)) $((r-1)),$((r-1-k*2/3))" \
    -fill '#f2b632' -draw "polygon $((r+k/3)),$((r+k/3)) $((r+k)),$((r+k)) $((r+k*2/3)),$((r+k+k/4)) $((r)),$((r+k/2))" \
    -depth 8 "$tmp/icon$s.rgba"
done
python3 pack.py ico MAINICON.ico $(for s in $sizes; do echo "$s:$tmp/icon$s.rgba"; done)
ls -l background.jpg background2x.jpg notice.gif MAINICON.ico
