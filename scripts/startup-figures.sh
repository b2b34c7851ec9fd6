#!/usr/bin/env bash
# Start-up and idle figures of the built program beside a bare wl_shm client of our own
# (bench/bare_client), both under one private headless sway with private buses and a temporary
# home, the repository's theme and the tools of this machine on PATH:
#   - exec to the compositor's first "new" window event, median of RUNS runs each, for the bare
#     client, the program drawn in software and the program drawn with llvmpipe, and the ratios,
#     timed by bench/first_window/first_window_timer.c, which starts each program itself and
#     stamps sway's events where it reads them;
#   - the program's resident set (RSS), proportional set (PSS) and private dirty memory 3 s and
#     60 s after start (software; llvmpipe at 3 s);
#   - CPU time over one idle minute (from 4 s to 64 s after start): the program's own, and that
#     of the tools it ran in that minute, as a share of one core;
#   - exec to main of a program that does nothing, linked like the bare client and like ours:
#     what loading the libraries alone costs of each first window;
#   - the machine's load average before and after, since every figure depends on it.
# Usage: scripts/startup-figures.sh [RUNS]     (TALVIO_EXE=path measures another build)
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exe="${TALVIO_EXE:-$here/build/src/talvio-settings}"
runs="${1:-11}"
rig="$(mktemp -d /tmp/startup-figures.XXXXXX)"
app=""
# Whatever ends the script (an interrupt, a closed pipe), nothing it started outlives it.
cleanup() {
  [ -n "$app" ] && kill -TERM "$app" 2>/dev/null && wait "$app" 2>/dev/null
  bash "$here/tests/rig/dbus-down.sh" "$rig/bus" 2>/dev/null
  bash "$here/tests/rig/sway-down.sh" "$rig" 2>/dev/null
  rm -rf "$rig"
}
trap cleanup EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# The bare client, built from its one C file with the machine's xdg-shell description.
bare="$rig/bare-shm-client"
xml="$(pkg-config --variable=pkgdatadir wayland-protocols)/stable/xdg-shell/xdg-shell.xml"
wayland-scanner client-header "$xml" "$rig/xdg-shell-client-protocol.h"
wayland-scanner private-code "$xml" "$rig/xdg-shell-protocol.c"
cc -O2 -I"$rig" -o "$bare" "$here/bench/bare_client/bare_shm_client.c" "$rig/xdg-shell-protocol.c" \
  $(pkg-config --cflags --libs wayland-client) || { echo "bare client did not build" >&2; exit 1; }
timer="$rig/first-window-timer"
cc -O2 -o "$timer" "$here/bench/first_window/first_window_timer.c" ||
  { echo "the timer did not build" >&2; exit 1; }
# A program that does nothing, linked like the bare client and like ours (the same libraries,
# each loaded whether used or not): its exec to main is the share of a first window that only
# loading the libraries costs.
floor_bare="$rig/exec-to-main-bare"; floor_app="$rig/exec-to-main-program"
needed=$(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/-l:\1/p' | grep -v -e '-l:libc\.so')
cc -O2 -o "$floor_bare" "$here/bench/first_window/exec_to_main.c" -Wl,--no-as-needed \
  $(pkg-config --libs wayland-client) &&
  cc -O2 -o "$floor_app" "$here/bench/first_window/exec_to_main.c" -Wl,--no-as-needed $needed ||
  { echo "the exec-to-main programs did not build" >&2; exit 1; }

# The home and runtime folders come before the buses: the session bus starts the accessibility
# bus launcher with its own environment, and its bus must be this rig's, not one in a folder
# that every rig on the machine shares (where other programs' clients would reach ours).
mkdir -p "$rig/xdg-runtime" "$rig/home"; chmod 700 "$rig/xdg-runtime"
export HOME="$rig/home" XDG_RUNTIME_DIR="$rig/xdg-runtime" XDG_CONFIG_HOME="$rig/home/.config"
export XDG_DATA_HOME="$rig/home/.local/share" XDG_CACHE_HOME="$rig/home/.cache" LANG=C.UTF-8
eval "$(bash "$here/tests/rig/sway-up.sh" "$rig" | sed 's/^/export /')"
eval "$(bash "$here/tests/rig/dbus-up.sh" "$rig/bus" | sed 's/^/export /')"
# The repository's own theme, as scripts/run.sh runs the program.
export FENRA_THEMES_DIR="${FENRA_THEMES_DIR:-$here/themes}"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ticks=$(getconf CLK_TCK)
# Fields 14-17 of /proc/PID/stat: own user and system time, then that of waited-for children.
cpu_own() { awk '{print $14 + $15}' "/proc/$1/stat"; }
cpu_children() { awk '{print $16 + $17}' "/proc/$1/stat"; }
# Resident, proportional and private dirty memory in kB, from the kernel's totals.
memory() {
  awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} /^Private_Dirty:/ {d = $2}
       END {printf "RSS %d kB, PSS %d kB, private dirty %d kB", r, p, d}' "/proc/$1/smaps_rollup"
}

start() {  # $1: extra environment assignment, then the command; sets $app
  local extra="$1"; shift
  env $extra "$@" >"$rig/run.log" 2>&1 &
  app=$!
}
stop() { kill -TERM "$app" 2>/dev/null; wait "$app" 2>/dev/null; app=""; }
one_run() {  # $1: extra environment; rest: command. Prints ms to the first new window.
  local extra="$1"; shift
  env $extra "$timer" "$SWAYSOCK" 300 "$@" 2>>"$rig/run.log" | head -n 1
}

floor_b=(); floor_a=()
for _ in 1 2 3; do
  floor_b+=("$("$floor_bare" $((runs * 10)))"); floor_a+=("$("$floor_app" $((runs * 10)))")
done
loaded=$(LD_TRACE_LOADED_OBJECTS=1 "$floor_app" | grep -c '=>')
echo "exec to main of a program that does nothing, medians of $((runs * 10)) starts, 3 rounds:"
echo "  linked like the bare client: ${floor_b[*]} ms; like the program ($loaded libraries): ${floor_a[*]} ms"

# Interleaved, so that a change in the machine's load touches every kind alike.
bare_t=(); soft_t=(); gl_t=()
for _ in $(seq 1 "$runs"); do
  bare_t+=("$(one_run "X=1" "$bare")")
  soft_t+=("$(one_run "FENRA_FORCE_SOFTWARE=1" "$exe" --light)")
  gl_t+=("$(one_run "LIBGL_ALWAYS_SOFTWARE=1" "$exe" --light)")
done
mb=$(printf '%s\n' "${bare_t[@]}" | median)
ms=$(printf '%s\n' "${soft_t[@]}" | median)
mg=$(printf '%s\n' "${gl_t[@]}" | median)
echo "first mapped window, bare wl_shm client: runs ${bare_t[*]} ms, median $mb ms"
echo "first mapped window, software:           runs ${soft_t[*]} ms, median $ms ms"
echo "first mapped window, llvmpipe:           runs ${gl_t[*]} ms, median $mg ms"
awk -v s="$ms" -v g="$mg" -v b="$mb" \
  'BEGIN {printf "ratio to the bare client: software %.2fx, llvmpipe %.2fx\n", s / b, g / b}'

# Memory of the bare client and of llvmpipe at 3 s.
start "X=1" "$bare"; sleep 3
echo "memory 3 s after start, bare client: $(memory "$app")"; stop
start "LIBGL_ALWAYS_SOFTWARE=1" "$exe" --light; sleep 3
echo "memory 3 s after start, llvmpipe: $(memory "$app")"; stop

# One software run for memory and the idle minute.
start "FENRA_FORCE_SOFTWARE=1" "$exe" --light
sleep 3
echo "memory 3 s after start, software: $(memory "$app")"
sleep 1
own0=$(cpu_own "$app"); kids0=$(cpu_children "$app"); w0=$(date +%s%N)
sleep 56
echo "memory 60 s after start, software: $(memory "$app")"
sleep 4
own1=$(cpu_own "$app"); kids1=$(cpu_children "$app"); w1=$(date +%s%N)
awk -v o=$((own1 - own0)) -v k=$((kids1 - kids0)) -v t="$ticks" -v ns=$((w1 - w0)) 'BEGIN {
  s = ns / 1e9
  printf "idle CPU over %.0f s, software: own %.3f %% of a core, tools %.3f %% of a core\n",
    s, 100 * o / t / s, 100 * k / t / s }'
stop

echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
