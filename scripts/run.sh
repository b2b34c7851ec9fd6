#!/usr/bin/env bash
# Sets everything up, builds and starts Talvio Settings (arguments go to the program).
# With no Wayland display, it brings up a private headless compositor, lets the window settle,
# writes a screenshot to out/screenshot.png and stops again.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
bash scripts/build.sh talvio-settings
exe="$here/build/src/talvio-settings"
# The repository's own theme, unless the caller chose a theme folder.
if [ -z "${FENRA_THEMES_DIR+set}" ]; then
  export FENRA_THEMES_DIR="$here/themes"
fi

if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" "$@"
fi

rig="$(mktemp -d /tmp/talvio-run.XXXXXX)"
cleanup() { bash "$here/tests/rig/sway-down.sh" "$rig"; }
trap cleanup EXIT
eval "$(bash "$here/tests/rig/sway-up.sh" "$rig" | sed 's/^/export /')"
mkdir -p "$here/out" "$rig/xdg-runtime" "$rig/home"
chmod 700 "$rig/xdg-runtime"
set +e
HOME="$rig/home" XDG_RUNTIME_DIR="$rig/xdg-runtime" "$exe" "$@" &
app=$!
set -e
for _ in $(seq 1 40); do
  if ! kill -0 "$app" 2>/dev/null; then break; fi
  if swaymsg -s "$SWAYSOCK" -t get_tree 2>/dev/null | grep -q '"app_id": "talvio-settings"'; then
    sleep 0.5
    grim -o HEADLESS-1 "$here/out/screenshot.png" 2>/dev/null || WAYLAND_DISPLAY="$WAYLAND_DISPLAY" grim "$here/out/screenshot.png"
    echo "screenshot written to out/screenshot.png"
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" || true
    exit 0
  fi
  sleep 0.25
done
if kill -0 "$app" 2>/dev/null; then
  echo "the window did not appear within 10 s" >&2
  kill -TERM "$app"; wait "$app" || true
  exit 1
fi
wait "$app"; status=$?
echo "talvio-settings exited with status $status before opening its window" >&2
exit "$status"
