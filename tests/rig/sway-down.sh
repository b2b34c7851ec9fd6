#!/usr/bin/env bash
# Stops the compositor that sway-up.sh started in DIR (by its recorded process id).
dir="$1"
# A process has ended once only its exit status is left for whoever adopted it to collect.
gone() {
  local stat
  read -r stat 2>/dev/null < "/proc/$1/stat" || return 0
  stat="${stat##*) }"
  [ "${stat:0:1}" = Z ]
}
if [ -f "$dir/sway.pid" ]; then
  read -r pid < "$dir/sway.pid" || pid=""
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    for ((i = 0; i < 50; i++)); do gone "$pid" && break; sleep 0.05; done
    gone "$pid" || kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/sway.pid"
fi
