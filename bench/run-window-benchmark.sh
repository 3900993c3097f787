#!/usr/bin/env bash
# The window's run against the command line: builds the release window and pellowrin-convert
# into build-bench-window/ (or $BUILD_DIR), generates a 4,000,000-line clsf into a temporary
# folder (or $PELLOWRIN_BENCH_DIR; removed at the end) and, under Xvfb, alternates a press of
# the create button of the real window with pellowrin-convert --overwrite on that file: a
# warm-up pair, then five pairs (or $PAIRS), the median ratio printed.
# Needs the window's packages (tools/install-packages.sh), Google Benchmark (bench/) and xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-bench-window}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLOWRIN_BENCH=ON -DPELLOWRIN_GUI=ON \
    -DPELLOWRIN_TESTS=OFF "$@" >/dev/null
cmake --build "$build_dir" -j"$jobs" --target pellowrin-convert pellowrin_gen_clsf pellowrin_window_bench

convert=$(cd "$build_dir" && pwd)/pellowrin-convert
work=$(mktemp -d "${PELLOWRIN_BENCH_DIR:-${TMPDIR:-/tmp}}/pellowrin-window-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/_ncf"
"$build_dir/bench/pellowrin_gen_clsf" 4000000 "$work/part4m.cls" >/dev/null
echo "== the window's run against the command line ($(nproc) cores)"
xvfb-run -a "$build_dir/bench/pellowrin_window_bench" "$convert" "$work/part4m.cls" "${PAIRS:-5}"
