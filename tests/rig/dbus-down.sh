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
pidfiles=()
for pidfile in "$dir"/*.pid; do
  [ -f "$pidfile" ] || continue
  pidfiles+=("$pidfile")
  read -r pid < "$pidfile" || pid=""
  [ -n "$pid" ] || continue
  kill "$pid" 2>/dev/null || true
  pids+=("$pid")
done
[ "${#pidfiles[@]}" = 0 ] || rm -f "${pidfiles[@]}"
# All were told at once; each gets two and a half seconds before it is killed outright. A daemon
# told to end is gone within milliseconds: look often, since every test's rig ends here.
for pid in "${pids[@]}"; do
  for ((i = 0; i < 500; i++)); do gone "$pid" && break; sleep 0.005; done
  gone "$pid" || kill -9 "$pid" 2>/dev/null || true
done
