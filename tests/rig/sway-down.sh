#!/usr/bin/env bash
# Stops the compositor that sway-up.sh started in DIR (by its recorded process id).
dir="$1"
if [ -f "$dir/sway.pid" ]; then
  pid=$(cat "$dir/sway.pid")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$dir/sway.pid"
fi
