#!/usr/bin/env bash
# The tests that share one table between threads, built and run under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-tsan"
cmake -S "$root" -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARINE_GUI=OFF \
  -DTESSARINE_TSAN=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target test_concurrency test_itemtable test_jobqueue test_tablerender >/dev/null
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp"
ctest --test-dir "$build" --output-on-failure -R '^test_(concurrency|itemtable|jobqueue|tablerender)$'
