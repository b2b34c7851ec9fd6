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
  dbus dbus-daemon python3-dbusmock python3-gi at-spi2-core python3-pyatspi libatspi2.0-dev
  libwayland-server0 libpng-dev
  util-linux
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

# wlr protocol XML (layer-shell, virtual-pointer, input-method) ships only inside a Rust
# package whose dependencies we do not want: unpack it without installing it.
wlr_dir="$here/build/third_party/wayland-protocols-rs"
if [ ! -f "$wlr_dir/.done" ]; then
  rm -rf "$wlr_dir"; mkdir -p "$wlr_dir"
  ( cd "$wlr_dir" && apt-get download librust-wayland-protocols-dev >/dev/null 2>&1 || { apt-get update -qq && apt-get download librust-wayland-protocols-dev >/dev/null; } )
  dpkg-deb -x "$wlr_dir"/librust-wayland-protocols-dev_*.deb "$wlr_dir/root"
  rm -f "$wlr_dir"/*.deb
  touch "$wlr_dir/.done"
fi
