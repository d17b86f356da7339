#!/usr/bin/env bash
# Builds the Debian package from source as a distribution does, `dpkg-buildpackage -us -uc -b`,
# in a copy of the checkout that holds only what a fresh clone holds (the tracked files and the
# new ones not ignored), and checks the package it makes: both programs, the manual pages in
# both languages, the launcher entry and metadata, what it depends on and recommends, and
# lintian on the .changes with no error or warning but the maintainer's missing address. The
# suite is left out here (the nocheck option and profile: only the two programs are built): it runs
# in this build already, and a checked source build runs it offscreen in dh_auto_test.
# Usage: run_debian_build_test.sh <source folder> <build folder>
# Exit 0 passed, 1 failed, 77 skipped (not a git checkout, or dpkg-buildpackage not installed).
set -euo pipefail
source=$1 build=$2
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
command -v dpkg-buildpackage >/dev/null && command -v dh >/dev/null ||
  skip "dpkg-buildpackage or debhelper is not installed (scripts/install-deps.sh --tests installs them)"
git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || skip "$source is not a git checkout"
# A fixed place in the build folder, so that a compiler cache, when there is one, serves a rerun.
work="$build/debian-build"
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tessarine"
(cd "$source" && git ls-files -z --cached --others --exclude-standard) |
  (cd "$source" && xargs -0 cp --parents -t "$work/tessarine")

(cd "$work/tessarine" &&
  DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" DEB_BUILD_PROFILES=nocheck dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 ||
  { tail -n 60 "$work/build.log"; fail "dpkg-buildpackage"; }
changes=("$work"/tessarine_*_*.changes)
package=("$work"/tessarine_*_*.deb)
[ -f "${changes[0]}" ] && [ -f "${package[0]}" ] || fail "dpkg-buildpackage made no .changes or no package"
echo "PASS: dpkg-buildpackage -us -uc -b builds the package in a fresh copy"

dpkg-deb -x "${package[0]}" "$work/root"
usr="$work/root/usr"
[ "$(readlink -f "$usr/bin/tessarine")" = "$(readlink -f "$usr/lib/tessarine/tessarine")" ] || fail "no command tessarine"
"$usr/bin/tessarine-collect" --version | grep -q '^tessarine-collect (Tessarine) ' || fail "tessarine-collect --version"
for page in man1/tessarine.1.gz man1/tessarine-collect.1.gz zh_CN/man1/tessarine.1.gz zh_CN/man1/tessarine-collect.1.gz; do
  [ -s "$usr/share/man/$page" ] || fail "no manual page $page"
done
for file in share/applications/com.blogspot.velmo.Tessarine.desktop share/metainfo/com.blogspot.velmo.Tessarine.metainfo.xml \
  share/doc/tessarine/copyright share/doc/tessarine/changelog.Debian.gz lib/tessarine/sound.mp3; do
  [ -s "$usr/$file" ] || fail "no $file"
done
dpkg-deb -f "${package[0]}" Recommends | grep -qw qt6-translations-l10n || fail "the package does not recommend qt6-translations-l10n"
dpkg-deb -f "${package[0]}" Depends | grep -qw libqt6widgets6 || fail "the package does not depend on the Qt libraries"
echo "PASS: the package holds both programs, their manual pages in two languages and the desktop files"

if command -v lintian >/dev/null; then
  "$(dirname "$0")/check_lintian.sh" "${changes[0]}"
  echo "PASS: lintian reports nothing on the .changes but the maintainer's missing address"
fi
