#!/usr/bin/env bash
# Screenshots of the home, Wi-Fi, Bluetooth and display pages in light and dark under a private
# headless sway, written to out/<page>-<mode>.png (needs a built program).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exe="$here/build/src/talvio-settings"
mkdir -p "$here/out"
rig="$(mktemp -d /tmp/pages-shots.XXXXXX)"
eval "$(bash "$here/tests/rig/sway-up.sh" "$rig" | sed 's/^/export /')"
mkdir -p "$rig/xdg-runtime" "$rig/home"; chmod 700 "$rig/xdg-runtime"
for page in home wifi bluetooth display; do
  for mode in light dark; do
    args=("--$mode"); [ "$page" != home ] && args+=(--screen "$page")
    HOME="$rig/home" XDG_RUNTIME_DIR="$rig/xdg-runtime" FENRA_FORCE_SOFTWARE=1 "$exe" "${args[@]}" >"$rig/$page-$mode.log" 2>&1 &
    app=$!
    for _ in $(seq 1 40); do
      swaymsg -s "$SWAYSOCK" -t get_tree 2>/dev/null | grep -q '"app_id": "talvio-settings"' && break
      sleep 0.25
    done
    sleep 1.5
    grim -o HEADLESS-1 "$here/out/$page-$mode.png" 2>/dev/null || grim "$here/out/$page-$mode.png"
    kill -TERM "$app"; wait "$app"
  done
done
bash "$here/tests/rig/sway-down.sh" "$rig"
rm -rf "$rig"
