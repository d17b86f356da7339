#!/usr/bin/env bash
# Runs the whole suite round after round in the normal and the sanitizer build: the first half of
# the rounds on a quiet machine, the second half with every core kept busy by a load this script
# starts and stops. Prints per test and build the runs, failures and skips (a skip counts as a
# failure here), keeps the output of every failed round, and exits 1 on any failure.
# Usage: soak-tests.sh [rounds]   (default SOAK_ROUNDS, or 20). Both builds must be built
# (`make soak` builds them).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-${SOAK_ROUNDS:-20}}
jobs=${JOBS:-$(nproc)}
builds=(build build-asan)
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
logs="$root/out/soak"
rm -rf "$logs"
mkdir -p "$logs"
results="$logs/results.txt"

load=()
start_load() {
  local core
  for ((core = 0; core < $(nproc); core++)); do
    yes >/dev/null &
    load+=($!)
  done
}
stop_load() {
  [ ${#load[@]} -gt 0 ] || return 0
  kill "${load[@]}" 2>/dev/null
  wait "${load[@]}" 2>/dev/null
  load=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM

for build in "${builds[@]}"; do
  [ -f "$root/$build/CTestTestfile.cmake" ] || { echo "$build is not built: run make soak" >&2; exit 1; }
done

started=$(date +%s)
for ((round = 1; round <= rounds; round++)); do
  condition=quiet
  if ((round > rounds / 2)); then
    condition=loaded
    [ ${#load[@]} -gt 0 ] || start_load
  fi
  for build in "${builds[@]}"; do
    output="$logs/$build-round$round.log"
    ctest --test-dir "$root/$build" --output-on-failure -j "$jobs" >"$output" 2>&1
    awk -f "$root/scripts/ctest-results.awk" "$output" |
      while read -r name status; do echo "$build $name $status"; done >>"$results"
    bad=$(awk -f "$root/scripts/ctest-results.awk" "$output" | grep -vc ' Passed$')
    echo "round $round/$rounds ($condition) $build: $bad not passed, $(($(date +%s) - started)) s so far"
    [ "$bad" -gt 0 ] || rm -f "$output"
  done
done
stop_load

echo
awk '{ key = $2 " " $1; runs[key]++
       if ($3 == "Skipped") skips[key]++; else if ($3 != "Passed") fails[key]++ }
     END { printf "%-26s %-11s %5s %9s %6s\n", "test", "build", "runs", "failures", "skips"
           for (key in runs) { split(key, k, " ")
             printf "%-26s %-11s %5d %9d %6d\n", k[1], k[2], runs[key], fails[key], skips[key] } }' \
  "$results" | { read -r header; echo "$header"; sort; }
bad=$(grep -vc ' Passed$' "$results")
echo
if [ "$bad" -gt 0 ]; then
  echo "soak: FAILED: $bad of $(wc -l <"$results") test runs did not pass; their rounds' output is in $logs"
  exit 1
fi
echo "soak: PASSED: $(wc -l <"$results") test runs in $rounds rounds (half of them under full load), none failed or skipped"
