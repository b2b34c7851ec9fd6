#!/usr/bin/env bash
# Starts a private session bus and a private "system" bus for tests.
# Usage: dbus-up.sh [--no-system-bus] [--hold] DIR
#   prints "DBUS_SESSION_BUS_ADDRESS=<address>" and "DBUS_SYSTEM_BUS_ADDRESS=<address>"
#   (the same lines are written to DIR/bus.env).
#   --no-system-bus  starts no system bus; its address names a socket that does not exist, so
#                    nothing can reach the machine's own system bus either.
#   --hold           stays after printing until its standard input ends (the process that
#                    started it let go of it or died), then stops what it started.
# The daemons' process ids are recorded in DIR/session-bus.pid and DIR/system-bus.pid;
# dbus-down.sh DIR stops exactly those (and any mock recorded as DIR/*.pid).
# Services the session bus starts on demand (the accessibility bus launcher) get DIR/activated
# as their home and DIR/activated/runtime as their runtime folder: their sockets and caches are
# this rig's own, never the user's or another rig's.
set -euo pipefail
# The rig runs the machine's own daemons and commands, whatever a test has put first on PATH
# (or made the whole of it).
PATH="/usr/local/bin:/usr/bin:/bin${PATH:+:$PATH}"
system_bus=1
hold=0
dir=""
for arg in "$@"; do
  case "$arg" in
    --no-system-bus) system_bus=0 ;;
    --hold) hold=1 ;;
    *) dir="$arg" ;;
  esac
done
[ -n "$dir" ] || { echo "usage: dbus-up.sh [--no-system-bus] [--hold] DIR" >&2; exit 2; }
# Every test program starts this rig, many at once on a busy machine: it starts no process but
# the two daemons (and dbus-down.sh at the end of --hold).
case "$0" in */*) here="${0%/*}" ;; *) here=. ;; esac
case "$dir" in /*) ;; *) dir="$PWD/$dir" ;; esac
mkdir -p -m 700 "$dir/activated/runtime"

# The system bus gets a config of its own: no service activation (nothing on this machine may be
# started by a test), EXTERNAL authentication and a policy that lets every peer own and call anything.
printf '%s\n' '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"' \
  ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">' \
  '<busconfig>' \
  '  <type>system</type>' \
  "  <listen>unix:path=$dir/system</listen>" \
  '  <auth>EXTERNAL</auth>' \
  '  <policy context="default">' \
  '    <allow user="*"/>' \
  '    <allow own="*"/>' \
  '    <allow send_destination="*" eavesdrop="true"/>' \
  '    <allow eavesdrop="true"/>' \
  '  </policy>' \
  '</busconfig>' > "$dir/system-bus.conf"

# Starts one daemon, records its process id and address, and leaves the address in $started.
start_bus() {
  local name="$1"
  shift
  local out
  out="$("$@" --fork --nopidfile --print-address=1 --print-pid=1 </dev/null)"
  started="${out%%$'\n'*}"
  local pid="${out#*$'\n'}"
  echo "${pid%%$'\n'*}" > "$dir/$name.pid"
  echo "$started" > "$dir/$name.address"
}

# A rig that does not come up whole leaves nothing running.
up=0
trap 'if [ "$up" != 1 ]; then wait; bash "$here/dbus-down.sh" "$dir" >/dev/null 2>&1; fi' EXIT
# The two daemons start side by side: every test's rig waits for them.
system_address="unix:path=$dir/no-system-bus"
if [ "$system_bus" = 1 ]; then
  start_bus system-bus dbus-daemon --config-file="$dir/system-bus.conf" &
  system_job=$!
fi
# The session bus keeps the standard session configuration so that session services such as the
# accessibility bus can still be activated on it.
start_bus session-bus env HOME="$dir/activated" XDG_RUNTIME_DIR="$dir/activated/runtime" \
  dbus-daemon --session --address="unix:path=$dir/session"
session_address="$started"
if [ "$system_bus" = 1 ]; then
  wait "$system_job"
  read -r system_address < "$dir/system-bus.address"
fi

printf -v lines 'DBUS_SESSION_BUS_ADDRESS=%s\nDBUS_SYSTEM_BUS_ADDRESS=%s\n' \
  "$session_address" "$system_address"
printf '%s' "$lines" > "$dir/bus.env"
printf '%s' "$lines"
up=1

if [ "$hold" = 1 ]; then
  exec >/dev/null
  while read -r _; do :; done
  exec bash "$here/dbus-down.sh" "$dir"
fi
