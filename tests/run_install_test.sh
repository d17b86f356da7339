#!/usr/bin/env bash
# Installs the build under a temporary DESTDIR, as `make install` does, and checks what a user's
# desktop reads from it: the program folder, the commands, the manual pages and the licence, the
# launcher entry, the AppStream metadata and the icons.
# Usage: run_install_test.sh <build folder>
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR="$root" cmake --install "$build" --prefix /usr --strip >"$root/install.log" 2>&1 ||
  { cat "$root/install.log"; fail "cmake --install"; }
usr="$root/usr"
id=com.blogspot.velmo.Tessarine

[ -x "$usr/lib/tessarine/tessarine" ] || fail "no program in lib/tessarine"
[ -s "$usr/lib/tessarine/sound.mp3" ] || fail "no sound.mp3 beside the program"
[ "$(readlink "$usr/bin/tessarine")" = "../lib/tessarine/tessarine" ] || fail "bin/tessarine is not a relative link to the program"
[ "$(readlink -f "$usr/bin/tessarine")" = "$(readlink -f "$usr/lib/tessarine/tessarine")" ] || fail "bin/tessarine does not reach the program"
echo "PASS: the program, its sound and the command"

for program in "$usr/lib/tessarine/tessarine" "$usr/bin/tessarine-collect"; do
  [ -x "$program" ] || fail "no $program"
  file -b "$program" | grep ', stripped' >/dev/null || fail "$program is not stripped: $(file -b "$program")"
done
"$usr/bin/tessarine-collect" --version | grep '^tessarine-collect (Tessarine) ' >/dev/null || fail "tessarine-collect --version"
for page in tessarine tessarine-collect; do
  zcat "$usr/share/man/man1/$page.1.gz" 2>/dev/null | grep '^\.SH NAME' >/dev/null || fail "no manual page for $page"
  zcat "$usr/share/man/zh_CN/man1/$page.1.gz" 2>/dev/null | grep '^\.SH 名称' >/dev/null || fail "no Chinese manual page for $page"
  # man in a Chinese locale (named with -L: the host need not have the locale) finds the Chinese page.
  if command -v man >/dev/null; then
    [ "$(MANPATH="$usr/share/man" man -L zh_CN.UTF-8 -w $page)" = "$usr/share/man/zh_CN/man1/$page.1.gz" ] ||
      fail "man under zh_CN does not find the Chinese page of $page"
    [ "$(MANPATH="$usr/share/man" LANGUAGE= LC_ALL=C.UTF-8 man -w $page)" = "$usr/share/man/man1/$page.1.gz" ] ||
      fail "man in English does not find the English page of $page"
  fi
done
grep -q '^License: GPL-3+' "$usr/share/doc/tessarine/copyright" || fail "no copyright file naming the licence"
echo "PASS: both programs stripped, their manual pages in English and Chinese and the licence"

desktop="$usr/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=tessarine' "$desktop" && grep -qx 'Icon=tessarine' "$desktop" || fail "the launcher entry does not start tessarine with its icon"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
echo "PASS: the launcher entry and the AppStream metadata validate"

for size in 16 32 48 64 128; do
  icon="$usr/share/icons/hicolor/${size}x${size}/apps/tessarine.png"
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size}x${size} icon"
done
echo "PASS: the icon in every launcher size"
