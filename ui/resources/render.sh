#!/bin/sh
# Renders the checked-in PNG pictures from their SVG sources.
# Needs rsvg-convert (librsvg2-bin) and convert (imagemagick).
# Run from anywhere: sh ui/resources/render.sh
set -eu
cd "$(dirname "$0")"

# The image list: 16 x 16, 32-bit with alpha.
for svg in images/image*.svg; do
  rsvg-convert -w 16 -h 16 -o "${svg%.svg}.png" "$svg"
done

# The button pictures share their drawings with the image list.
for pair in open:03 savebat:06 makefile:05 run:11 compile:04; do
  rsvg-convert -w 16 -h 16 -o "buttons/${pair%%:*}.png" "images/image${pair#*:}.svg"
done

# The program icon: 32 x 32 and 16 x 16, 16-colour palette with
# binary transparency.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rsvg-convert -w 32 -h 32 -o "$tmp/32.png" icons/velmoran.svg
rsvg-convert -w 16 -h 16 -o "$tmp/16.png" icons/velmoran-16.svg
for size in 16 32; do
  convert "$tmp/$size.png" -channel A -threshold 50% +channel \
    -dither None -colors 16 -strip PNG8:"icons/velmoran-$size.png"
done

# The desktop's icon sizes beyond those two, full colour from the 32 x 32
# design (the 16 and 32 pixel palette PNGs above are installed as they are).
for size in 22 24 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" -o "icons/hicolor/velmoran-$size.png" icons/velmoran.svg
done
