#!/usr/bin/env bash
# On a fresh Debian 12 machine: installs what Pellowrin needs, builds it and converts the
# example clsf into examples/_ncf/example.ncf.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-packages.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir"
cmake --build "$build_dir" -j"$(nproc 2>/dev/null || echo 2)"
"$build_dir/pellowrin-convert" --overwrite examples/example.cls
