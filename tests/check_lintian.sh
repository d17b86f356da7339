#!/usr/bin/env bash
# Runs lintian on a package or a .changes and fails on any error or warning but those that the
# maintainer's missing address gives (the Maintainer, the .changes' Changed-By and the changelog's
# trailer).
# Usage: check_lintian.sh <.deb or .changes>
set -euo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
lintian --fail-on none "$1" >"$log" 2>&1 || { cat "$log"; echo "FAIL: lintian did not run"; exit 1; }
cat "$log"
left=$(grep -E '^[EW]: ' "$log" |
  grep -v -E '^E: tessarine[^:]*: (malformed-contact (Maintainer|Changed-By)|bogus-mail-host-in-debian-changelog) ' || true)
[ -z "$left" ] || { echo "FAIL: lintian reports more than the maintainer's missing address:"$'\n'"$left"; exit 1; }
