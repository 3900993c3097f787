#!/usr/bin/env bash
# On a fresh Debian 12 desktop: installs what Pellowrin needs, builds it and opens its window.
# Without a display it converts the example clsf with the command-line driver instead.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-packages.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir"
cmake --build "$build_dir" -j"$(nproc 2>/dev/null || echo 2)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$build_dir/pellowrin"
fi
echo "No display: converting examples/example.cls with pellowrin-convert instead." >&2
exec "$build_dir/pellowrin-convert" --overwrite examples/example.cls
