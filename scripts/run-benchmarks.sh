#!/usr/bin/env bash
# Runs every benchmark of a build folder, one after the other, each printing its figures. The
# grid's scrolling and the find bar are measured where users meet them: at screen scales 1 and 2,
# drawn offscreen and on an X server (a private Xvfb).
set -euo pipefail
build=${1:?usage: run-benchmarks.sh <build folder>}
here=$(dirname "$0")
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QT_MEDIA_BACKEND=gstreamer
for bench in "$build"/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  name=$(basename "$bench")
  if [ "$name" != bench_gui_scroll ] && [ "$name" != bench_gui_find ]; then
    echo "== $name"
    "$bench"
    continue
  fi
  for scale in 1 2; do
    echo "== $name (offscreen, scale $scale)"
    QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$scale "$bench"
    echo "== $name (xcb on Xvfb, scale $scale)"
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$here/../tests/run_on_xvfb.sh" 1280x1024x24 "$bench"
  done
done
