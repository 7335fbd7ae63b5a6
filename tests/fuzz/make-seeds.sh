#!/bin/sh
# Small seed pictures for the fuzz targets, made here with ImageMagick (and libjpeg-turbo's
# own tools for what ImageMagick does not write), covering what the readers meet: JPEGs
# baseline, progressive, greyscale, CMYK (refused), with restart markers and arithmetic-
# coded; GIFs interlaced, with several frames, local palettes and transparency; icons
# with a PNG entry and low-depth images beside the 32-bit ones.
# Layouts and addresses like those the unit tests hold, and small PNGs of the kinds the
# check takes and refuses.
# Usage: tests/fuzz/make-seeds.sh OUTPUT-FOLDER  (writes jpeg/, gif/, icon/, layout/,
# url/, png/ and carried/ there)
set -eu
out=$1
mkdir -p "$out/jpeg" "$out/gif" "$out/icon" "$out/layout" "$out/url" "$out/png" "$out/carried"
cd "$out"
art="-size 48x32 gradient:#884422-#224488 -fill white -draw 'circle 24,16 24,6'"
eval convert "$art" -quality 75 jpeg/baseline.jpg
eval convert "$art" -interlace JPEG jpeg/progressive.jpg
eval convert "$art" -colorspace Gray jpeg/grey.jpg
eval convert "$art" -colorspace CMYK jpeg/cmyk.jpg
eval convert "$art" -sampling-factor 1x1 -quality 95 jpeg/444.jpg
eval convert "$art" -define jpeg:restart-interval=1 jpeg/restart.jpg 2>/dev/null ||
  jpegtran -restart 1 -outfile jpeg/restart.jpg jpeg/baseline.jpg
jpegtran -restart 1 -outfile jpeg/restart-rows.jpg jpeg/baseline.jpg
jpegtran -arithmetic -outfile jpeg/arithmetic.jpg jpeg/baseline.jpg
jpegtran -arithmetic -progressive -outfile jpeg/arithmetic-progressive.jpg jpeg/baseline.jpg

eval convert "$art" -colors 16 gif/plain.gif
eval convert "$art" -colors 16 -interlace GIF gif/interlaced.gif
eval convert "$art" -colors 8 -transparent white gif/transparent.gif
# Three frames, each with a palette of its own.
convert -size 20x20 xc:red -size 20x20 xc:blue \( -size 20x20 gradient:green-yellow -colors 4 \) \
  +map -delay 10 gif/frames-local.gif
convert -size 20x20 xc:red xc:blue -delay 10 -loop 0 gif/frames.gif

convert -size 16x16 xc:red \( -size 32x32 xc:blue \) icon/plain.ico
convert -size 16x16 xc:'#ff000080' \( -size 256x256 xc:blue \) icon/png-entry.ico
convert -size 32x32 xc:red -colors 16 -type Palette \( -size 16x16 xc:green \) icon/low-depth.ico

printf '[window]\nsize = 640 x 400\nband = 48\n[button exit]\nplace = 440, 330, 160 x 44\nname = Exit ; #2\naction = exit\n' >layout/exit.ini
printf '; a layout\n[Window]\nSIZE = 640 X 400\n[button site]\nplace = 200, 300, 240 x 20\nname = Caf\303\251 "Site" \\\nlinux = open https://example.org/a#top\naction = OPEN https://b\303\274cher.example/\nthen = exit\n' >layout/site.ini
printf '[window]\nsize = 100 x 100\nband = 0\n[button a]\nplace = 0, 0, 100 x 100\nname = x??=\naction = open http://[2001:db8::1]:8080/?q=??/\n' >layout/edge.ini
for u in 'http://www.example.com/' 'https://192.168.1.10:8080/x' 'http://[::ffff:192.0.2.1]/' \
  'https://example.org/caf\303\251?q=a b' 'http://0x7f.1/' 'http://example.123/' \
  'http://\357\275\205\357\275\230.org/' 'http://faq??=/x??/'; do
  printf "$u" >"url/$(printf '%s' "$u" | md5sum | cut -c1-8)"
done
convert -size 8x6 xc:'#203c66' -alpha set -region 3x3 -alpha transparent +region PNG32:png/rgba.png
convert -size 8x6 xc:'#203c66' PNG24:png/rgb.png
convert -size 8x6 xc:'#203c66' -interlace PNG PNG32:png/interlaced.png
convert -size 8x6 xc:'#203c66' -set comment 'a comment' PNG32:png/text.png
convert -size 8x6 xc:'#203c66' -colors 4 PNG8:png/palette.png

# A small launcher's parts: a form with two buttons and a picture it vouches for, as the
# Linux launchers carry them (the demo's own parts join the corpus from the build).
python3 - "$out/carried/small.carried" <<'PY'
import struct, sys


def checksum(data):  # as the launcher takes it: two sums of 64-bit little-endian words
    mask, whole = (1 << 64) - 1, len(data) - len(data) % 8
    a, b = len(data), 0
    for i in range(0, whole, 8):
        a = (a + int.from_bytes(data[i:i + 8], "little")) & mask
        b = (b + a) & mask
    a = (a + int.from_bytes(data[whole:], "little")) & mask
    b = (b + a) & mask
    return "%016x%016x" % (a, b)


picture = b"\xff\xd8\xff\xd9"
notice = b"GIF89a"
form = ("SETUP FORM 1\nat 0 0\nsize 200 100\npicture 200 100\nband 20 scales\n"
        "button go\nplace 10 30 50 20\nname Go\naction run\naction-target Setup\\go.exe\n"
        "action-parameters /q\nlinux open\nlinux-target https://example.org/\nlinux-address\n"
        "then exit\nbutton exit\nplace 100 30 50 20\nname Exit\naction exit\n"
        "part BACKGROUND_JPG %d %s\npart TFRM_MSG_GIF %d %s\n"
        % (len(picture), checksum(picture), len(notice), checksum(notice))).encode()
form += b"check %s\n" % checksum(form).encode()
parts = [(b"TFRM_UTAMA", form), (b"BACKGROUND_JPG", picture), (b"TFRM_MSG_GIF", notice)]
out = b"SETUP-CARRIED-1\n" + struct.pack("<I", len(parts))
for name, data in parts:
    out += bytes([len(name)]) + name + struct.pack("<I", len(data))
out += b"".join(data for _, data in parts)
open(sys.argv[1], "wb").write(out)
PY
