#!/usr/bin/env bash
# Screenshots of pages in light and dark under a private headless sway, written to
# <out>/<page>-<mode>.png (needs a built program).
# Usage: page-shots.sh [PAGE...]   (default: home wifi bluetooth display)
# OUT=<folder> chooses the output folder (default out/). The repository's theme is used unless
# FENRA_THEMES_DIR is already set. The program gets private, empty D-Bus addresses and a fresh
# home folder, so the pictures never show this machine's networks, devices or settings.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exe="$here/build/src/talvio-settings"
out="${OUT:-$here/out}"
pages=("$@")
[ ${#pages[@]} -eq 0 ] && pages=(home wifi bluetooth display)
if [ -z "${FENRA_THEMES_DIR+set}" ]; then
  export FENRA_THEMES_DIR="$here/themes"
fi
mkdir -p "$out"
rig="$(mktemp -d /tmp/pages-shots.XXXXXX)"
eval "$(bash "$here/tests/rig/sway-up.sh" "$rig" | sed 's/^/export /')"
mkdir -p "$rig/xdg-runtime" "$rig/home"; chmod 700 "$rig/xdg-runtime"
for page in "${pages[@]}"; do
  for mode in light dark; do
    args=("--$mode"); [ "$page" != home ] && args+=(--screen "$page")
    rm -rf "$rig/home"; mkdir -p "$rig/home"
    HOME="$rig/home" XDG_RUNTIME_DIR="$rig/xdg-runtime" XDG_CONFIG_HOME="$rig/home/.config" \
      XDG_DATA_HOME="$rig/home/.local/share" LANG=C.UTF-8 \
      DBUS_SESSION_BUS_ADDRESS="unix:path=$rig/no-session-bus" \
      DBUS_SYSTEM_BUS_ADDRESS="unix:path=$rig/no-system-bus" \
      FENRA_FORCE_SOFTWARE=1 "$exe" "${args[@]}" >"$rig/$page-$mode.log" 2>&1 &
    app=$!
    for _ in $(seq 1 40); do
      swaymsg -s "$SWAYSOCK" -t get_tree 2>/dev/null | grep -q '"app_id": "talvio-settings"' && break
      sleep 0.25
    done
    sleep 1.5
    grim -o HEADLESS-1 "$out/$page-$mode.png" 2>/dev/null || grim "$out/$page-$mode.png"
    kill -TERM "$app"; wait "$app"
  done
done
bash "$here/tests/rig/sway-down.sh" "$rig"
rm -rf "$rig"
