#!/usr/bin/env bash
# Makes the program's icon from its own picture: the replay tool's screen after the first frames
# at 100 points a colour, while the four groups still lie along the helices they start as, cut to
# the 256 x 256 square around them. The 256 icon is that square pixel for pixel and the 128 one
# its average; below that the circles are thickened first, or they would fade into the
# background. The hicolor theme's sizes go to data/icons/SIZE/helix16.png, and the window's icon
# (64 x 64) to data/icons/window.bmp as well, a format SDL reads without an image library.
# Needs ImageMagick's convert; the files are kept in the tree, so a build does not.
# Usage: tools/make-icons.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=data/icons
[ -x "$build/helix16-replay" ] || { echo "$build/helix16-replay is not built (make)" >&2; exit 1; }
command -v convert > /dev/null || { echo "convert (ImageMagick) is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/helix16-replay" <<SCRIPT
answer 100
frames 20
screenshot $work/picture.png
SCRIPT

background=$(convert "$work/picture.png" -format '%[pixel:p{0,0}]' info:)
convert "$work/picture.png" -trim +repage -background "$background" -gravity center \
  -extent 256x256 "$work/square.png"
convert "$work/square.png" -morphology Dilate Disk:1.5 "$work/thick.png"

for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$out/$size"
  source=$work/thick.png
  [ "$size" -ge 128 ] && source=$work/square.png
  # No time stamps or other metadata, so that the same picture gives the same bytes.
  convert "$source" -filter Box -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "PNG24:$out/$size/helix16.png"
done
convert "$out/64/helix16.png" BMP3:"$out/window.bmp"
echo "wrote $out/{16,22,24,32,48,64,128,256}/helix16.png and $out/window.bmp"
