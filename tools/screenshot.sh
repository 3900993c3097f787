#!/bin/sh
# Takes docs/screenshot.png: the window under Xvfb after a conversion of examples/example.cls.
# The clsf is converted in a temporary folder that the window shows as /home/cam, so the
# picture shows a workshop's path and none of this machine.
# Needs xvfb (xvfb-run), xauth and imagemagick; builds into build-gui unless BUILD_DIR is set,
# writes docs/screenshot.png unless OUTPUT names another picture.
set -e
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-gui}
cmake -S . -B "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" -j4 --target pellowrin_screenshot
work=$(mktemp -d "${TMPDIR:-/tmp}/cam.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/_ncf"
cp examples/example.cls "$work/example.cls"
xvfb-run -a -s "-screen 0 1024x480x24 -br" sh -c '
    "$1" /home/cam/example.cls 4 "$2" &
    sleep 3
    import -window root png:- | convert png:- -trim +repage "$3"
    wait
' sh "$BUILD_DIR/tests/gui/pellowrin_screenshot" "$work" "${OUTPUT:-docs/screenshot.png}"
echo "wrote ${OUTPUT:-docs/screenshot.png}"
