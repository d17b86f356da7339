#!/usr/bin/env bash
# Regenerates the launcher sizes of the program's icon (packaging/icons/<size>.png) from the
# 128 x 128 picture ui/tessarine.png. Needs imagemagick; the build only installs the files.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
for size in 16 32 48 64; do
  convert "$here/ui/tessarine.png" -filter Lanczos -resize "${size}x${size}" -strip \
    "PNG32:$here/packaging/icons/$size.png"
done
echo "wrote packaging/icons/{16,32,48,64}.png"
