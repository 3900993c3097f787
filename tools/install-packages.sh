#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Pellowrin need.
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
    libgtest-dev googletest          # unit tests
    libwxgtk3.2-dev                  # the desktop window
    xvfb xauth                       # window tests without a screen
    fonts-ipafont-gothic             # Japanese texts in the window
    xdg-utils                        # opening a clsf or NC file in its program
    python3                          # nc-check, which runs NC files through a real interpreter
    clang libclang-rt-14-dev         # the fuzz targets (libFuzzer and the sanitizers of clang)
)
# The window in the user's language: the toolkit's translations, and the locales the window
# tests run in (generated below).
packages+=(locales wx3.2-i18n libgtk-3-common)
# fontconfig and GTK for the window's faces and input queue; XTest for typing in its tests.
packages+=(pkg-config libgtk-3-dev libfontconfig-dev libpango1.0-dev libx11-dev libxtst-dev)

"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
# rs274, LinuxCNC's standalone G-code interpreter; its recommendations would pull in a desktop.
"${as_root[@]}" apt-get install -y --no-install-recommends linuxcnc-uspace

# The locales that the tests run in.
"$(dirname "$0")/make-locales.sh"
