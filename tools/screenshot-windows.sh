#!/bin/sh
# Takes docs/screenshot-windows.png: the Windows window under wine, in Xvfb, after a conversion
# of examples/example.cls copied to C:\加工\部品.cls of the window's wine prefix. Needs the
# Windows build (tools/build-windows.sh, or BUILD_DIR set to another one), wine, xvfb and
# imagemagick.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-windows}
cmake --build "$BUILD_DIR" -j4 --target pellowrin_win32_screenshot
build=$(cd "$BUILD_DIR" && pwd)
export PELLOWRIN_WINDOW_PREFIX="$build/wine-window"
# The prefix is made on the first run of the window; the file goes into it before the shot.
if [ ! -f "$PELLOWRIN_WINDOW_PREFIX/system.reg" ]; then
    sh tools/wine-window.sh "$build/pellowrin_win32_screenshot.exe" >/dev/null 2>&1 || true
fi
work="$PELLOWRIN_WINDOW_PREFIX/drive_c/加工"
mkdir -p "$work/_ncf"
cp examples/example.cls "$work/部品.cls"
rm -f "$work/_ncf/部品.ncf"
SCREENSHOT="$PWD/docs/screenshot-windows.png" SCREENSHOT_AFTER=5 XVFB_SCREEN=1024x480x24 \
    sh tools/wine-window.sh "$build/pellowrin_win32_screenshot.exe" 'C:\加工\部品.cls' 8
echo "wrote docs/screenshot-windows.png"
