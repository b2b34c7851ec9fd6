#!/usr/bin/env bash
# Starts a private session bus and a private "system" bus for tests.
# Usage: dbus-up.sh DIR
#   prints "DBUS_SESSION_BUS_ADDRESS=<address>" and "DBUS_SYSTEM_BUS_ADDRESS=<address>"
#   (the same lines are written to DIR/bus.env).
# The daemons' process ids are recorded in DIR/session-bus.pid and DIR/system-bus.pid;
# dbus-down.sh DIR stops exactly those (and any mock recorded as DIR/*.pid).
set -euo pipefail
dir="${1:?usage: dbus-up.sh DIR}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"

# The system bus gets a config of its own: no service activation (nothing on this machine may be
# started by a test), EXTERNAL authentication and a policy that lets every peer own and call anything.
cat > "$dir/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/system</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
CONF

start_bus() {
  local name="$1"
  shift
  local out
  out="$(dbus-daemon "$@" --fork --nopidfile --print-address=1 --print-pid=1)"
  local address pid
  address="$(sed -n 1p <<<"$out")"
  pid="$(sed -n 2p <<<"$out")"
  echo "$pid" > "$dir/$name.pid"
  echo "$address" > "$dir/$name.address"
}

# The session bus keeps the standard session configuration so that session services such as the
# accessibility bus can still be activated on it.
start_bus session-bus --session --address="unix:path=$dir/session"
start_bus system-bus --config-file="$dir/system-bus.conf"

{
  echo "DBUS_SESSION_BUS_ADDRESS=$(cat "$dir/session-bus.address")"
  echo "DBUS_SYSTEM_BUS_ADDRESS=$(cat "$dir/system-bus.address")"
} > "$dir/bus.env"
cat "$dir/bus.env"
