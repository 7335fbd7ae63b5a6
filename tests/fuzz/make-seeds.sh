#!/bin/sh
# Small seed pictures for the fuzz targets, made here with ImageMagick (and libjpeg-turbo's
# own tools for what ImageMagick does not write), covering what the readers meet: JPEGs
# baseline, progressive, greyscale, CMYK (refused), with restart markers and arithmetic-
# coded; GIFs interlaced, with several frames, local palettes and transparency; icons
# with a PNG entry and low-depth images beside the 32-bit ones.
# Usage: tests/fuzz/make-seeds.sh OUTPUT-FOLDER  (writes jpeg/, gif/ and icon/ there)
set -eu
out=$1
mkdir -p "$out/jpeg" "$out/gif" "$out/icon"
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
