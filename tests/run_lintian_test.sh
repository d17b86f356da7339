#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian: no error or warning may remain but the
# two that the maintainer's missing address gives (in the control file and in the changelog).
# Usage: run_lintian_test.sh <build folder>
# Exit 0 passed, 1 failed, 77 skipped (lintian is not installed).
set -euo pipefail
build=$1
fail() { echo "FAIL: $*"; exit 1; }
command -v lintian >/dev/null ||
  { echo "SKIP: lintian is not installed (scripts/install-deps.sh --tests installs it)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
packages=("$work"/tessarine_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "cpack made ${packages[*]}"

"$(dirname "$0")/check_lintian.sh" "${packages[0]}"
echo "PASS: lintian reports nothing but the maintainer's missing address"
