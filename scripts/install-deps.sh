#!/usr/bin/env bash
# Installs the Debian 12 packages that Tessarine needs: for building and running it (make run,
# make install, make package), and with --tests also for its tests (make test, make soak,
# make fuzz, make tsan). Quiet and quick when everything is already there.
# Usage: install-deps.sh [--tests]
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build dpkg-dev
  qt6-base-dev qt6-multimedia-dev libqt6multimedia6 libgl-dev
  qt6-image-formats-plugins qt6-translations-l10n
  # tessarine-collect's messages: lrelease and the CMake functions that run it
  qt6-tools-dev qt6-l10n-tools
  # asking the X server whether it answers before Qt opens it
  libxcb1-dev
  libcurl4-openssl-dev libjson-c-dev libcpp-httplib-dev libssl-dev openssl
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  fonts-noto-cjk fonts-wqy-microhei
  # make run without a display: a private X server, the click on 刷新 and the screenshot
  xvfb xauth xdotool imagemagick
)
tests=(
  trayer x11-utils dbus at-spi2-core python3-pyatspi python3-gi libfaketime
  gdb
  clang libclang-rt-14-dev
  chromium
  desktop-file-utils appstream lintian
  # the manual pages' checks, and the package built from source as a distribution builds it
  man-db debhelper
  # --help on a terminal that speaks GBK
  locales
)
case "${1:-}" in
  --tests) packages+=("${tests[@]}") ;;
  "") ;;
  *) echo "usage: install-deps.sh [--tests]" >&2; exit 2 ;;
esac

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The tests run the program's help in a GBK locale; Debian ships the definition, not the locale.
if [ "${1:-}" = --tests ] && ! locale -a 2>/dev/null | grep -qi '^zh_CN\.gbk$'; then
  echo "Generating the zh_CN.GBK locale"
  $sudo localedef -i zh_CN -f GBK zh_CN.GBK
fi
