#!/usr/bin/env bash
# Regenerates src/link-order.txt: the code the program runs from start until it rests, which the
# link places together ahead of the rest of its code (see src/CMakeLists.txt).
#
# The program is built in a build directory of its own (without the ordering, with a link map)
# and run under a private headless sway with private buses and a temporary home, as
# scripts/memory-breakdown.sh runs it, by scripts/first-calls.c: a one-shot breakpoint on every
# function of the program notes each function the first time it is entered. Four runs:
#   - a first start, drawn in software, with no icon cache yet (it fills the cache);
#   - a start drawn in software with that cache, for a minute and more: the program polls every
#     5 s and background results arrive in that time;
#   - the same for a few seconds without an accessibility bus;
#   - a start drawn with GLES (llvmpipe).
# The link map names the input section holding each function entered: a section of our
# function-sectioned code by its name, an object of a library archive (cairo, crt) by the archive
# and member. What the two software starts with an icon cache entered comes first in the list;
# what only the other runs entered follows: next to it, without spreading the software code.
# Usage: scripts/link-order.sh   (LINK_ORDER_BUILD=dir, default build-link-order;
#        LINK_ORDER_SECONDS=n, default 65, for the long software run)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LINK_ORDER_BUILD:-$here/build-link-order}"
seconds="${LINK_ORDER_SECONDS:-65}"
list="$here/src/link-order.txt"

export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVIO_LINK_ORDER=OFF \
  -DTALVIO_BUILD_TESTS=OFF -DTALVIO_BUILD_BENCH=OFF \
  "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-Map,$build/talvio-settings.map" >/dev/null
cmake --build "$build" --target talvio-settings
exe="$build/src/talvio-settings"
map="$build/talvio-settings.map"

work="$(mktemp -d /tmp/link-order.XXXXXX)"
chmod 755 "$work"  # the compositor runs as another user and must reach its folder
cc -O2 -Wall -o "$work/first-calls" "$here/scripts/first-calls.c"
# Every function of the program's code, as an offset from its load address (the first load
# segment of the position-independent program is at 0).
text_index=$(readelf -SW "$exe" | sed -n 's/^ *\[ *\([0-9]*\)\] \.text .*/\1/p')
readelf -sW "$exe" |
  awk -v ndx="$text_index" '$4 == "FUNC" && $7 == ndx && $2 !~ /^0+$/ {print $2}' |
  sort -u >"$work/entries"

rig="$work/rig"
mkdir -p "$rig"
cleanup() {
  bash "$here/tests/rig/dbus-down.sh" "$rig/bus" || true
  bash "$here/tests/rig/sway-down.sh" "$rig" || true
  rm -rf "$work"
}
trap cleanup EXIT
# The home and runtime folders come before the buses: the session bus starts the accessibility
# bus launcher on demand with its own environment, and it must put that bus in this rig's folders,
# not in a folder that every rig on the machine shares.
mkdir -p "$rig/xdg-runtime" "$rig/home"
chmod 700 "$rig/xdg-runtime"
export HOME="$rig/home" XDG_RUNTIME_DIR="$rig/xdg-runtime" XDG_CONFIG_HOME="$rig/home/.config"
export XDG_DATA_HOME="$rig/home/.local/share" XDG_CACHE_HOME="$rig/home/.cache" LANG=C.UTF-8
export FENRA_THEMES_DIR="$here/themes"
sway_env="$(bash "$here/tests/rig/sway-up.sh" "$rig")"
eval "$(sed 's/^/export /' <<<"$sway_env")"
bus_env="$(bash "$here/tests/rig/dbus-up.sh" "$rig/bus")"
eval "$(sed 's/^/export /' <<<"$bus_env")"

FENRA_FORCE_SOFTWARE=1 "$work/first-calls" 10 "$work/entries" "$work/first-start" \
  "$exe" --light >"$work/first-start.log" 2>&1
FENRA_FORCE_SOFTWARE=1 "$work/first-calls" "$seconds" "$work/entries" "$work/software" \
  "$exe" --light >"$work/software.log" 2>&1
# The same without an accessibility bus (the desktop runs none, or it cannot be reached).
AT_SPI_BUS_ADDRESS="unix:path=$rig/no-accessibility-bus" FENRA_FORCE_SOFTWARE=1 \
  "$work/first-calls" 10 "$work/entries" "$work/software-alone" \
  "$exe" --light >"$work/software-alone.log" 2>&1
LIBGL_ALWAYS_SOFTWARE=1 "$work/first-calls" 10 "$work/entries" "$work/gles" \
  "$exe" --light >"$work/gles.log" 2>&1
tail -n1 "$work"/*.log
# Kept for a look at what ran when (offset and milliseconds since start, in order).
mkdir -p "$build/link-order-runs"
cp "$work"/entries "$work"/first-start* "$work"/software* "$work"/gles* "$build/link-order-runs/"

python3 - "$map" "$list" "$work/software" "$work/software-alone" -- \
  "$work/first-start" "$work/gles" <<'PY'
import bisect, os, re, sys

map_path, list_path, *runs = sys.argv[1:]
main_runs, other_runs = runs[: runs.index("--")], runs[runs.index("--") + 1 :]
# Input sections of the program's code in the link map: (start, size, section, file).
sections = []
in_code = False
pending = None
for line in open(map_path, errors="replace"):
    if line and not line[0].isspace():
        words = line.split()
        in_code = bool(words) and words[0] in (".text", ".text.resident")
        pending = None
        continue
    if not in_code or line.startswith(" *"):
        continue
    words = line.split()
    if line.startswith(" .") and len(words) == 1:
        pending = words[0]  # a long name: its address and size follow on the next line
        continue
    if line.startswith(" ."):
        name, rest = words[0], words[1:]
    elif pending and len(words) >= 3 and words[0].startswith("0x"):
        name, rest = pending, words
    else:
        continue
    pending = None
    if len(rest) >= 3 and rest[0].startswith("0x") and rest[1].startswith("0x"):
        start, size = int(rest[0], 16), int(rest[1], 16)
        if size:
            sections.append((start, size, name, " ".join(rest[2:])))
sections.sort()
starts = [s[0] for s in sections]

GENERIC = {".text", ".text.unlikely", ".text.hot", ".text.startup", ".text.exit"}

def line_for(offset):
    i = bisect.bisect_right(starts, offset) - 1
    if i < 0 or offset >= sections[i][0] + sections[i][1]:
        return None
    _, _, name, path = sections[i]
    if name not in GENERIC:
        return name  # a function's own section
    m = re.fullmatch(r"(.*)\((.*)\)", path)
    where = f"{os.path.basename(m.group(1))}:{m.group(2)}" if m else os.path.basename(path)
    return f"{where} {name}"

def entered(path):
    found = set()
    for line in open(path):
        entry = line_for(int(line.split()[0], 16))
        if entry:
            found.add(entry)
    return found

main = set().union(*(entered(p) for p in main_runs))
others = set().union(*(entered(p) for p in other_runs)) - main
with open(list_path, "w") as out:
    out.write("""\
# The code the program runs from start until it rests, placed together ahead of the rest of its
# code at link time so that it fills fewer pages (src/CMakeLists.txt makes the linker script).
# Regenerate with: bash scripts/link-order.sh (after code changes; names that no longer exist
# are ignored). A line is a section of our function-sectioned code, or "ARCHIVE:MEMBER SECTION"
# or "OBJECT SECTION" for code that is not in sections of its own (cairo, the C start files).
""")
    out.writelines(sorted(e + "\n" for e in main))
    out.write("# Only at a first start (icon cache empty) or drawn with GLES: next to the above.\n")
    out.writelines(sorted(e + "\n" for e in others))
print(f"{list_path}: {len(main)} + {len(others)} entries")
PY
