#!/usr/bin/env bash
# Runs every benchmark of a build folder, one after the other, each printing its figures.
set -euo pipefail
build=${1:?usage: run-benchmarks.sh <build folder>}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QT_MEDIA_BACKEND=gstreamer
for bench in "$build"/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench"
done
