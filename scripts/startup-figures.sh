#!/usr/bin/env bash
# Start-up figures of the built program under a private headless sway with private buses and a
# temporary home: time from exec to the compositor's first "new" window event (median of N runs,
# drawn in software and with llvmpipe), and the resident set size 5 s after start (software).
# Usage: scripts/startup-figures.sh [RUNS]
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exe="$here/build/src/talvio-settings"
runs="${1:-5}"
rig="$(mktemp -d /tmp/startup-figures.XXXXXX)"
eval "$(bash "$here/tests/rig/sway-up.sh" "$rig" | sed 's/^/export /')"
eval "$(bash "$here/tests/rig/dbus-up.sh" "$rig/bus" | sed 's/^/export /')"
mkdir -p "$rig/xdg-runtime" "$rig/home"; chmod 700 "$rig/xdg-runtime"
export HOME="$rig/home" XDG_RUNTIME_DIR="$rig/xdg-runtime" XDG_CONFIG_HOME="$rig/home/.config"
export XDG_DATA_HOME="$rig/home/.local/share" XDG_CACHE_HOME="$rig/home/.cache" LANG=C.UTF-8

# Every "new" window event, stamped on arrival.
events="$rig/events"
: >"$events"
swaymsg -s "$SWAYSOCK" -t subscribe -m '["window"]' 2>/dev/null | while IFS= read -r line; do
  case "$line" in *'"change": "new"'*) date +%s%N >>"$events" ;; esac
done &
watcher=$!
sleep 0.3

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

one_run() {  # $1: extra environment assignment; prints milliseconds to the first new window
  local before after t0 t1 app
  before=$(wc -l <"$events")
  t0=$(date +%s%N)
  env $1 "$exe" --light >"$rig/run.log" 2>&1 &
  app=$!
  for _ in $(seq 1 400); do
    after=$(wc -l <"$events")
    [ "$after" -gt "$before" ] && break
    sleep 0.005
  done
  t1=$(sed -n "$((before + 1))p" "$events")
  if [ -n "${2:-}" ]; then sleep 5; grep VmRSS "/proc/$app/status" >&2; fi
  kill -TERM "$app"; wait "$app"
  echo $(((t1 - t0) / 1000000))
}

for mode in software llvmpipe; do
  extra="FENRA_FORCE_SOFTWARE=1"
  [ "$mode" = llvmpipe ] && extra="LIBGL_ALWAYS_SOFTWARE=1"
  times=()
  for _ in $(seq 1 "$runs"); do times+=("$(one_run "$extra")"); done
  echo "exec to first mapped window, $mode: runs ${times[*]} ms, median $(printf '%s\n' "${times[@]}" | median) ms"
done
echo -n "resident set 5 s after start, software: "
one_run FENRA_FORCE_SOFTWARE=1 rss 2>&1 >/dev/null | tr -s ' \t' ' '

kill "$watcher" 2>/dev/null
bash "$here/tests/rig/dbus-down.sh" "$rig/bus"
bash "$here/tests/rig/sway-down.sh" "$rig"
rm -rf "$rig"
