#!/usr/bin/env bash
# Installs everything the build, the program and the test rig need on Debian 12.
# Idempotent and quick when everything is already present.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config git
  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libegl1 libgles2
  libsdbus-c++-dev libsystemd-dev
  libcairo2-dev libpixman-1-dev librsvg2-dev
  libfreetype-dev libharfbuzz-dev libfontconfig-dev libfribidi-dev libicu-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev libhowardhinnant-date-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-sora fonts-liberation fonts-dejavu-core fonts-freefont-ttf fonts-noto-core fonts-noto-cjk
  sway grim wtype xkb-data wl-clipboard
  dbus dbus-daemon dbus-bin python3-dbusmock python3-gi at-spi2-core python3-pyatspi libatspi2.0-dev
  libwayland-server0 libpng-dev
  util-linux
  clang-14 libclang-rt-14-dev clang-format-14
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
