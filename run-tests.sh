#!/usr/bin/env bash
# Configures, builds and runs every test: the core tests, the integration tests over the real
# clsf corpus (when ../shared/corpus/real is there) and the window tests under Xvfb.
# Build folder: $BUILD_DIR, default "build". Further arguments go to cmake's configure step,
# for example ./run-tests.sh -DPELLOWRIN_GUI=OFF
set -euo pipefail
cd "$(dirname "$0")"

# What building and the tests need; installs only what is missing.
tools/install-packages.sh --tests

build_dir=${BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build_dir" -DPELLOWRIN_TESTS=ON "$@"
cmake --build "$build_dir" -j"$jobs"
ctest --test-dir "$build_dir" --output-on-failure -j"$jobs" ${CTEST_ARGS:-}
