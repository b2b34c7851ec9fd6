#!/usr/bin/env bash
# Stops what dbus-up.sh (and mocks recorded beside it) started in DIR, by recorded process id only.
dir="${1:?usage: dbus-down.sh DIR}"
for pidfile in "$dir"/*.pid; do
  [ -f "$pidfile" ] || continue
  pid="$(cat "$pidfile")"
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$pidfile"
done
