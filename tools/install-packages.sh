#!/usr/bin/env bash
# Installs the Debian 12 packages that Pellowrin needs, and only those that are missing:
#   tools/install-packages.sh          building and running (what ./run.sh needs)
#   tools/install-packages.sh --tests  also what only the tests need (what ./run-tests.sh needs)
# It names what it installs; when nothing is missing it changes nothing and needs no network.
# As root it calls apt-get directly, otherwise through sudo.
set -euo pipefail

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
else
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

packages=(
    build-essential cmake            # compiler and build
    libwxgtk3.2-dev                  # the desktop window
    fonts-ipafont-gothic             # Japanese texts in the window
    xdg-utils                        # opening a clsf or NC file in its program
)
# The window in the user's language: the toolkit's translations, and the locales the window
# tests run in (generated below).
packages+=(locales wx3.2-i18n libgtk-3-common)
# fontconfig and GTK for the window's faces and input queue.
packages+=(pkg-config libgtk-3-dev libfontconfig-dev libpango1.0-dev libx11-dev)
# The picture of the tool path (pellowrin-convert --plot) is drawn with cairo.
packages+=(libcairo2-dev)

test_packages=(
    libgtest-dev googletest          # unit tests
    xvfb xauth                       # window tests without a screen
    libxtst-dev                      # the window tests type and click through the X server
    python3                          # nc-check, which runs NC files through a real interpreter
    linuxcnc-uspace                  # rs274, LinuxCNC's standalone G-code interpreter
    man-db desktop-file-utils appstream shared-mime-info   # checks of the installed files
    libglib2.0-bin                   # gio, the desktop's lookup of a file's type
    lintian                          # checks of the Debian package
    clang libclang-rt-14-dev         # the fuzz targets (libFuzzer and the sanitizers of clang)
)
# pdfinfo, which opens the PDF picture in its tests.
test_packages+=(poppler-utils)

wanted=("${packages[@]}")
case "${1:-}" in
    --tests) wanted+=("${test_packages[@]}") ;;
    "") ;;
    *) echo "usage: $0 [--tests]" >&2; exit 64 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != "install ok installed" ]; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    "${as_root[@]}" apt-get update
    # Recommendations left out: those of linuxcnc-uspace would pull in a desktop.
    "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The locales that the tests run in (left alone when they exist).
if [ "${1:-}" = "--tests" ]; then
    "$(dirname "$0")/make-locales.sh"
fi
