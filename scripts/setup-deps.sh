#!/bin/sh
# Installs the Debian 12 packages that the build and the tests need.
# Does nothing when every package is already installed.
set -eu

PACKAGES="
build-essential g++ cmake ninja-build ccache pkg-config
libgtest-dev libgmock-dev libbenchmark-dev
qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev qt6-image-formats-plugins
libgl-dev libgl1-mesa-dri
nlohmann-json3-dev libboost-dev
zlib1g-dev libzip-dev libzstd-dev libsqlite3-dev
libpng-dev libjpeg62-turbo-dev libwebp-dev poppler-utils
libssl-dev libsodium-dev
clang-14 libclang-rt-14-dev
fonts-noto-core fonts-noto-cjk
xvfb xauth
libcairo2-dev
librsvg2-bin
lib2geom-dev libpolyclipping-dev
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

echo "installing:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
