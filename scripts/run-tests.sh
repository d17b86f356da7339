#!/usr/bin/env bash
# Runs the whole suite in each build folder given and ends with one line: passed, or failed and
# which tests. Test functions that skipped themselves are listed with their reasons.
# Usage: run-tests.sh <build folder>...
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
# Leaks in the system libraries below Qt are not ours.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

failed=() skipped=() counts=() total=0
for build in "$@"; do
  ran=0
  echo "== the suite in $build"
  output=$(mktemp)
  ctest --test-dir "$build" --output-on-failure -j "$jobs" 2>&1 | tee "$output" |
    grep -v -e '^Internal ctest changing' -e '^Test project' -e '^ *Start ' -e '^$' \
      -e '^Label Time Summary' -e ' sec\*proc '
  while read -r name status; do
    ran=$((ran + 1))
    [ "$status" = Passed ] || failed+=("$name ($build, $status)")
  done < <(awk -f "$root/scripts/ctest-results.awk" "$output")
  rm -f "$output"
  total=$((total + ran))
  counts+=("$ran in $build")
  # QtTest writes "SKIP   : Class::function(row) reason" for a function that skipped itself.
  while IFS= read -r line; do
    skipped+=("$line ($build)")
  done < <(awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 }
                /^SKIP   : / { sub(/^SKIP   : /, ""); print test ": " $0 }' \
             "$build/Testing/Temporary/LastTest.log" 2>/dev/null)
done

echo
for line in "${skipped[@]}"; do echo "skipped: $line"; done
if [ "$total" -eq 0 ]; then
  echo "make test: FAILED: no test ran"
  exit 1
elif [ ${#failed[@]} -gt 0 ]; then
  list=$(printf ', %s' "${failed[@]}")
  echo "make test: FAILED: ${list:2}"
  exit 1
fi
joined=$(printf ', %s' "${counts[@]}")
echo "make test: PASSED: all tests (${joined:2})${skipped:+; ${#skipped[@]} test functions skipped themselves, listed above}"
