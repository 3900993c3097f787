#!/bin/sh
# Regenerates the icon files in resources/: the 16 and 32 pixel icons from tools/make_icon.py
# (needs ImageMagick), the 48, 128 and 256 pixel icons from resources/pellowrin.svg (needs
# rsvg-convert, package librsvg2-bin).
set -e
cd "$(dirname "$0")/.."
python3 tools/make_icon.py resources
convert resources/pellowrin32.xpm resources/pellowrin32.png
convert resources/pellowrin16.xpm resources/pellowrin16.png
convert resources/pellowrin16.xpm resources/pellowrin32.xpm -colors 16 resources/pellowrin.ico
for size in 48 128 256; do
    rsvg-convert -w $size -h $size resources/pellowrin.svg -o resources/pellowrin$size.png
done
