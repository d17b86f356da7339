#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Tessarine need.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-multimedia-dev libqt6multimedia6 libgl-dev
  qt6-image-formats-plugins qt6-translations-l10n
  libcurl4-openssl-dev libjson-c-dev libcpp-httplib-dev libssl-dev openssl
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  xvfb xauth xdotool trayer x11-utils imagemagick
  gdb
  fonts-noto-cjk
  clang libclang-rt-14-dev
  chromium
  dpkg-dev desktop-file-utils appstream at-spi2-core python3-pyatspi dbus libfaketime
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
