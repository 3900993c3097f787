#!/usr/bin/env bash
# The speed and memory figures of a conversion, in one run:
#   1. installs Google Benchmark if it is missing, builds the release programs into build-bench/ (or $BUILD_DIR),
#   2. generates clsf programs of 4,000,000, 100,000, 1,000,000 and 10,000,000 lines into a
#      temporary folder (or $PELLOWRIN_BENCH_DIR; about 0.8 GB, removed at the end),
#   3. alternates pellowrin-convert --overwrite on the 4,000,000-line file with a durable copy
#      of it (cp, then sync of the copy) into the same _ncf folder, five pairs after a warm-up,
#      and prints the median ratio and the peak memory against the clsf size + 64 MiB; the same
#      for a million quarter arcs,
#   4. prints the time per line at 10^5, 10^6 and 10^7 lines,
#   5. runs the benchmarks of the hot operations (Google Benchmark).
# Further arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

# Google Benchmark, when it is missing (the rest comes with tools/install-packages.sh).
if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q 'install ok installed'; then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends libbenchmark-dev
fi

build_dir=${BUILD_DIR:-build-bench}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLOWRIN_BENCH=ON -DPELLOWRIN_GUI=OFF \
    -DPELLOWRIN_TESTS=OFF "$@" >/dev/null
cmake --build "$build_dir" -j"$jobs" \
    --target pellowrin-convert pellowrin_gen_clsf pellowrin_timed_runs pellowrin_ops_bench

convert=$(cd "$build_dir" && pwd)/pellowrin-convert
bench="$build_dir/bench"
work=$(mktemp -d "${PELLOWRIN_BENCH_DIR:-${TMPDIR:-/tmp}}/pellowrin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/_ncf"

echo "== $(nproc) cores: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "== conversion against a durable copy"
"$bench/pellowrin_gen_clsf" 4000000 "$work/part4m.cls" >/dev/null
"$bench/pellowrin_timed_runs" pairs "$convert" "$work/part4m.cls" 5
rm -f "$work/part4m.cls" "$work/_ncf/part4m.ncf"

echo "== a million quarter arcs against a durable copy"
"$bench/pellowrin_gen_clsf" --arcs 1000000 "$work/arcs1m.cls" >/dev/null
"$bench/pellowrin_timed_runs" pairs "$convert" "$work/arcs1m.cls" 5
rm -f "$work/arcs1m.cls" "$work/_ncf/arcs1m.ncf"

echo "== time per line"
for lines in 100000 1000000 10000000; do
    "$bench/pellowrin_gen_clsf" "$lines" "$work/part$lines.cls" >/dev/null
    "$bench/pellowrin_timed_runs" lines "$convert" "$work/part$lines.cls" "$lines" 3
    rm -f "$work/part$lines.cls" "$work/_ncf/part$lines.ncf"
done

echo "== hot operations"
"$bench/pellowrin_ops_bench" --benchmark_min_time=0.2 2>&1 | grep -v '^\*\*\*'
