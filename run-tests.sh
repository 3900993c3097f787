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
status=0
ctest --test-dir "$build_dir" --output-on-failure -j"$jobs" ${CTEST_ARGS:-} || status=$?

# "100% tests passed" counts a skipped test as passed: the last line says how many were
# skipped and why (GoogleTest's reason, the line after "Skipped").
log="$build_dir/Testing/Temporary/LastTest.log"
if [ -f "$log" ]; then
    awk '
        /^[0-9]+\/[0-9]+ Testing: / { ++total }
        reason_next { reasons[$0]++; reason_next = 0 }
        /: Skipped$/ { reason_next = 1 }
        /^Skip regular expression found in output/ { ++skipped }
        END {
            if (skipped == 0) { printf "No test was skipped (%d tests).\n", total; exit }
            line = sprintf("Skipped %d of %d tests:", skipped, total)
            sep = " "
            for (r in reasons) { line = line sep reasons[r] " (" r ")"; sep = ", " }
            print line
        }' "$log"
fi
exit "$status"
