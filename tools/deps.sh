#!/usr/bin/env bash
# Installs the Debian packages the build, tests and benchmarks need, printing
# what it installs. Packages already present are left alone.
set -euo pipefail

PKGS=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins libqt6sql6-sqlite qt6-qpa-plugins
  libjpeg-dev libwebp-dev libtiff-dev libtiff-tools libraw-dev libsqlite3-dev libcurl4-openssl-dev liblcms2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libvips-dev libvips-tools libmagick++-6.q16-dev imagemagick webp libjpeg-turbo-progs python3-psd-tools zlib1g-dev libdeflate-dev libzstd-dev
  xvfb xauth x11-utils xdotool ffmpeg
  fonts-dejavu-core fonts-liberation fonts-noto-color-emoji fonts-symbola
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "deps: not root and no sudo; please install: ${missing[*]}" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "deps: done"
