#!/usr/bin/env bash
# Stops what dbus-up.sh (and mocks recorded beside it) started in DIR, by recorded process id only.
dir="${1:?usage: dbus-down.sh DIR}"
# The machine's own commands, whatever a test has put first on PATH (or made the whole of it).
PATH="/usr/local/bin:/usr/bin:/bin${PATH:+:$PATH}"
# A process has ended once only its exit status is left for whoever adopted it to collect.
gone() {
  local stat
  read -r stat 2>/dev/null < "/proc/$1/stat" || return 0
  stat="${stat##*) }"
  [ "${stat:0:1}" = Z ]
}
pids=()
for pidfile in "$dir"/*.pid; do
  [ -f "$pidfile" ] || continue
  read -r pid < "$pidfile" || pid=""
  rm -f "$pidfile"
  [ -n "$pid" ] || continue
  kill "$pid" 2>/dev/null || true
  pids+=("$pid")
done
# All were told at once; each gets two and a half seconds before it is killed outright.
for pid in "${pids[@]}"; do
  for ((i = 0; i < 50; i++)); do gone "$pid" && break; sleep 0.05; done
  gone "$pid" || kill -9 "$pid" 2>/dev/null || true
done
