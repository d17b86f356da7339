#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan), replays the saved crash cases in
# tests/data/fuzz/<target>/, then runs each target for a short while from its seed corpus.
# Exits non-zero when any target finds a crash.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSARINE_GUI=OFF -DTESSARINE_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

export UBSAN_OPTIONS=halt_on_error=1 ASAN_OPTIONS=detect_leaks=1
status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  saved="$root/tests/data/fuzz/$name"
  if [ -d "$saved" ] && [ -n "$(ls -A "$saved")" ]; then
    "$target" "$saved"/* >/dev/null 2>&1 || { echo "$name: a saved crash case fails again"; status=1; }
  fi
  corpus=$(mktemp -d)
  [ -d "$root/fuzz/corpus/$name" ] && cp "$root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  mkdir -p "$build/crashes/$name"
  if "$target" -max_total_time="$seconds" -max_len=8192 -artifact_prefix="$build/crashes/$name/" \
       "$corpus" >"$build/crashes/$name.log" 2>&1; then
    echo "$name: $(grep -o 'Done [0-9]* runs' "$build/crashes/$name.log" | tail -1) without a crash"
  else
    echo "$name: CRASH, see $build/crashes/$name.log"; tail -20 "$build/crashes/$name.log"; status=1
  fi
  rm -rf "$corpus"
done
exit $status
