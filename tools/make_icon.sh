#!/bin/sh
# Regenerates the icon files in resources/ from tools/make_icon.py (needs ImageMagick).
set -e
cd "$(dirname "$0")/.."
python3 tools/make_icon.py resources
convert resources/pellowrin32.xpm resources/pellowrin32.png
convert resources/pellowrin16.xpm resources/pellowrin16.png
convert resources/pellowrin16.xpm resources/pellowrin32.xpm -colors 16 resources/pellowrin.ico
