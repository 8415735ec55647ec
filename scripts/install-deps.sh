#!/usr/bin/env bash
# Installs the Debian packages the build, the tool and the tests need, only those missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libserialport-dev libusb-1.0-0-dev libicu-dev
  libpng-dev libjpeg-dev libgif-dev libtiff-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  umockdev libumockdev-dev
  libzint-dev zbar-tools libzbar-dev libfreetype-dev
  python3
  dpkg-dev man-db lintian desktop-file-utils appstream
  fonts-dejavu-core fonts-wqy-microhei
)
if [ "${TAGSMITH_WITH_BENCH:-0}" = 1 ]; then packages+=(imagemagick); fi
if [ "${TAGSMITH_WITH_FUZZ:-0}" = 1 ]; then packages+=(clang libclang-rt-14-dev); fi
if [ "${TAGSMITH_WITH_FORMAT:-0}" = 1 ]; then packages+=(clang-format); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
