#!/usr/bin/env bash
# Regenerates reminder/sound.mp3, the reminder's chime: three sine partials of a bell-like
# tone, the higher ones dying away faster, about 1.2 seconds long. Needs sox and lame
# (Debian packages sox and lame); the build itself only copies the committed file.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

partial() { # frequency, length in seconds, volume
  sox -R -n -r 44100 -c 1 -b 16 "$work/$1.wav" synth "$2" sine "$1" fade l 0.004 "$2" "$(awk "BEGIN { print $2 - 0.004 }")" vol "$3"
}
partial 1046.5 1.2 0.55   # C6
partial 1568.0 0.9 0.30   # G6
partial 2637.0 0.5 0.18   # E7
sox -R -m "$work/1046.5.wav" "$work/1568.0.wav" "$work/2637.0.wav" "$work/chime.wav" pad 0 0.05 norm -3
lame --quiet -m m -b 48 --resample 44.1 "$work/chime.wav" "$here/reminder/sound.mp3"
echo "wrote $here/reminder/sound.mp3 ($(stat -c %s "$here/reminder/sound.mp3") bytes)"
