#!/usr/bin/env bash
# Starts a private headless sway for tests and screenshots.
# Usage: sway-up.sh DIR   -> prints "WAYLAND_DISPLAY=<absolute socket path>" and "SWAYSOCK=<path>"
# The compositor's process id is recorded in DIR/sway.pid; sway-down.sh DIR stops exactly that one.
set -euo pipefail
dir="$1"
mkdir -p "$dir/runtime"
# sway runs under another uid and must reach its folder.
chmod 755 "$dir"
chown 65534:65534 "$dir/runtime" 2>/dev/null || true
chmod 700 "$dir/runtime"
cat > "$dir/sway.conf" <<CONF
xwayland disable
output HEADLESS-1 resolution 1280x800 position 0,0
default_border none
CONF
as_user=()
if [ "$(id -u)" = 0 ]; then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
env -i PATH="$PATH" HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  "${as_user[@]}" sway -c "$dir/sway.conf" >"$dir/sway.log" 2>&1 &
echo $! > "$dir/sway.pid"
# Every window test starts this rig, many at once on a busy machine: the wait for the sockets
# starts no process but the sleep, and lasts up to a minute (sway up in 0.15 s when idle may
# take seconds beside a few busy processes per core).
shopt -s nullglob
for ((i = 0; i < 1200; i++)); do
  socks=("$dir/runtime"/wayland-[0-9])
  ipcs=("$dir/runtime"/sway-ipc.*.sock)
  if [ "${#socks[@]}" -gt 0 ] && [ "${#ipcs[@]}" -gt 0 ]; then
    echo "WAYLAND_DISPLAY=${socks[0]}"
    echo "SWAYSOCK=${ipcs[0]}"
    exit 0
  fi
  sleep 0.05
done
echo "sway did not start; log follows" >&2
cat "$dir/sway.log" >&2
exit 1
