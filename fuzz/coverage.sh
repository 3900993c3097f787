#!/usr/bin/env bash
# Line coverage that the fuzz corpora reach: builds the targets with clang's source coverage,
# replays $BUILD_DIR/fuzz-corpus (made by fuzz/run.sh) once and reports convert/, ncout/ and
# the command line. Prints the report; the raw profile stays in $COV_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BUILD_DIR:-build-fuzz}"
cov="${COV_DIR:-build-fuzz-coverage}"

CC=clang CXX=clang++ cmake -S . -B "$cov" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELLOWRIN_FUZZ=ON -DPELLOWRIN_TESTS=OFF -DPELLOWRIN_GUI=OFF \
    -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$cov" -j"${JOBS:-6}" --target pellowrin_fuzz_convert pellowrin_fuzz_json >/dev/null

export ASAN_OPTIONS=detect_leaks=0
for target in convert json; do
    LLVM_PROFILE_FILE="$cov/$target.profraw" "$cov/fuzz/pellowrin_fuzz_$target" -runs=0 \
        -max_len=16384 "$build/fuzz-corpus/$target" >/dev/null 2>&1
done
llvm-profdata merge -sparse "$cov/convert.profraw" "$cov/json.profraw" -o "$cov/fuzz.profdata"
llvm-cov report "$cov/fuzz/pellowrin_fuzz_json" -object "$cov/fuzz/pellowrin_fuzz_convert" \
    -instr-profile="$cov/fuzz.profdata" convert/ ncout/ cli/ app/ platform/FileServices.cpp \
    platform/TextEncoding.cpp
