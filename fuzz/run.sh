#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs both side by side for SECONDS (default 60):
#   fuzz/run.sh          the short run of continuous integration
#   fuzz/run.sh 1800     a long run
# The corpora grow in $BUILD_DIR/fuzz-corpus and are reused by the next run; a finding is
# written to $BUILD_DIR/fuzz-findings and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build="${BUILD_DIR:-build-fuzz}"

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELLOWRIN_FUZZ=ON -DPELLOWRIN_TESTS=OFF -DPELLOWRIN_GUI=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-6}" \
    --target pellowrin_fuzz_convert pellowrin_fuzz_json pellowrin_fuzz_seeds

corpus="$build/fuzz-corpus"
findings="$build/fuzz-findings"
mkdir -p "$corpus/convert" "$corpus/json" "$findings"
"$build/fuzz/pellowrin_fuzz_seeds" "$corpus/convert-seeds" "$corpus/json-seeds"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run() {
    local target="$1"
    "$build/fuzz/pellowrin_fuzz_$target" "$corpus/$target" "$corpus/$target-seeds" \
        -dict=fuzz/clsf.dict -max_len=16384 -timeout=60 -rss_limit_mb=2048 \
        -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$findings/$target-" >"$build/fuzz-$target.log" 2>&1
}

status=0
run convert & convert_pid=$!
run json & json_pid=$!
wait "$convert_pid" || status=1
wait "$json_pid" || status=1

for target in convert json; do
    echo "== $target"
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' \
        "$build/fuzz-$target.log" || true
    grep -E 'cov: [0-9]+' "$build/fuzz-$target.log" | tail -1 || true
done
if [ "$status" -ne 0 ]; then
    echo "A finding: see $build/fuzz-*.log and $findings" >&2
    tail -40 "$build"/fuzz-*.log >&2
fi
exit "$status"
