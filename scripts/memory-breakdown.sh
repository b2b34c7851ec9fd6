#!/usr/bin/env bash
# Where the program's resident memory goes: under a private headless sway with private buses, a
# temporary home and the repository's theme, the program (drawn in software) is started once to
# fill its icon cache as an earlier start would, then again; at each of the given seconds after
# that start its /proc/PID/smaps is summed per mapping and per kind (shared-memory buffers,
# heap, other anonymous memory, the executable, libraries, other files):
#   Rss, Pss, Private_Dirty, Private_Clean, Shared_Clean and Anonymous, in kB.
# Usage: scripts/memory-breakdown.sh [SECONDS...]   (default: 3 60; TALVIO_EXE=another build,
#        COLD=1 skips the first start, MAPPINGS=N lists the N largest mappings)
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exe="${TALVIO_EXE:-$here/build/src/talvio-settings}"
times=("$@")
[ "${#times[@]}" -gt 0 ] || times=(3 60)
rig="$(mktemp -d /tmp/memory-breakdown.XXXXXX)"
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

# The home and runtime folders come before the buses: the session bus starts the accessibility
# bus launcher with its own environment, and its bus must be this rig's, not one in a folder
# that every rig on the machine shares (where other programs' clients would reach ours).
mkdir -p "$rig/xdg-runtime" "$rig/home"; chmod 700 "$rig/xdg-runtime"
export HOME="$rig/home" XDG_RUNTIME_DIR="$rig/xdg-runtime" XDG_CONFIG_HOME="$rig/home/.config"
export XDG_DATA_HOME="$rig/home/.local/share" XDG_CACHE_HOME="$rig/home/.cache" LANG=C.UTF-8
eval "$(bash "$here/tests/rig/sway-up.sh" "$rig" | sed 's/^/export /')"
eval "$(bash "$here/tests/rig/dbus-up.sh" "$rig/bus" | sed 's/^/export /')"
export FENRA_THEMES_DIR="${FENRA_THEMES_DIR:-$here/themes}"

if [ -z "${COLD:-}" ]; then
  FENRA_FORCE_SOFTWARE=1 "$exe" --light >/dev/null 2>&1 &
  first=$!; sleep 3; kill -TERM "$first"; wait "$first" 2>/dev/null
fi
FENRA_FORCE_SOFTWARE=1 "$exe" --light >"$rig/run.log" 2>&1 &
app=$!

summary() {  # $1: smaps file
  awk -v exe="$exe" -v top="${MAPPINGS:-12}" '
    /^[0-9a-f]+-[0-9a-f]+ / {
      name = $6; for (i = 7; i <= NF; i++) name = name " " $i
      if (name == "") name = "[anon]"
      if (name ~ /^\/memfd:fenra-shm/) kind = "shared-memory buffers"
      else if (name == "[heap]") kind = "heap"
      else if (name ~ /^\[/ || name == "[anon]") kind = "other anonymous (stacks, arenas)"
      else if (name == exe) kind = "the executable"
      else if (name ~ /\.so/) kind = "libraries"
      else kind = "other files (fonts, caches)"
      next
    }
    /^(Rss|Pss|Private_Dirty|Private_Clean|Shared_Clean|Anonymous):/ {
      f = $1; sub(":", "", f); k[kind, f] += $2; m[name, f] += $2; kinds[kind] = 1; names[name] = 1
    }
    END {
      fmt = "%8s %8s %8s %8s %8s %8s  %s\n"
      printf fmt, "Rss", "Pss", "PrivDrt", "PrivCln", "ShrCln", "Anon", "kind"
      for (x in kinds) {
        printf "%8d %8d %8d %8d %8d %8d  %s\n", k[x, "Rss"], k[x, "Pss"], k[x, "Private_Dirty"],
          k[x, "Private_Clean"], k[x, "Shared_Clean"], k[x, "Anonymous"], x | "sort -rn"
        tr += k[x, "Rss"]; tp += k[x, "Pss"]; td += k[x, "Private_Dirty"]
        tc += k[x, "Private_Clean"]; ts += k[x, "Shared_Clean"]; ta += k[x, "Anonymous"]
      }
      close("sort -rn")
      printf "%8d %8d %8d %8d %8d %8d  %s\n", tr, tp, td, tc, ts, ta, "total"
      print "largest mappings:"
      for (n in names)
        if (m[n, "Rss"] > 0)
          printf "%8d %8d %8d %8d %8d %8d  %s\n", m[n, "Rss"], m[n, "Pss"], m[n, "Private_Dirty"],
            m[n, "Private_Clean"], m[n, "Shared_Clean"], m[n, "Anonymous"], n | "sort -rn | head -n " top
      close("sort -rn | head -n " top)
    }' "$1"
}

prev=0
for t in "${times[@]}"; do
  sleep $((t - prev)); prev=$t
  if ! kill -0 "$app" 2>/dev/null; then echo "the program ended early; its log:"; cat "$rig/run.log"; break; fi
  cp "/proc/$app/smaps" "$rig/smaps"
  echo "== $t s after start: $(grep -E '^(VmRSS|RssAnon|RssFile|RssShmem|Threads)' "/proc/$app/status" | tr -s ' \t' ' ' | tr '\n' ' ')"
  summary "$rig/smaps"
done

kill -TERM "$app" 2>/dev/null; wait "$app" 2>/dev/null; app=""
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
