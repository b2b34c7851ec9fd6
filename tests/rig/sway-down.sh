#!/usr/bin/env bash
# Stops the compositor that sway-up.sh started in DIR (by its recorded process id), and waits
# until it has gone. Nobody here is its parent, so a compositor that has ended may linger as a
# zombie until init reaps it: that counts as gone.
dir="$1"
if [ -f "$dir/sway.pid" ]; then
  pid=$(cat "$dir/sway.pid")
  running() {
    local state
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
  }
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do running || break; sleep 0.05; done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$dir/sway.pid"
fi
