#!/usr/bin/env bash
# Runs the fuzz targets of a build made with -DTALVIO_FUZZ=ON (clang), each seeded from the
# test fixtures and fuzz/seeds/.
#   fuzz/run.sh BUILD_DIR RUNS [TARGET...]    RUNS inputs per target (0: until stopped)
# A crash stops the run with a non-zero status and leaves the input in
# BUILD_DIR/fuzz-artifacts/; save it under tests/fixtures/fuzz/<target>/ so that the
# regression test replays it from then on.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "$1" && pwd)"
runs="$2"
# libFuzzer reads -runs=0 as "replay the corpus and stop"; without a limit it is -runs=-1.
limit="$runs"
[ "$runs" = 0 ] && limit=-1
shift 2
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  targets=(theme_file preference_file session_file compositor_reply tool_output desktop_entry
    exec_line)
fi

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
mkdir -p "$seeds" "$build/fuzz-artifacts"
for t in "${targets[@]}"; do
  mkdir -p "$seeds/$t"
  [ -d "$here/fuzz/seeds/$t" ] && cp "$here/fuzz/seeds/$t"/* "$seeds/$t/"
  [ -d "$here/tests/fixtures/fuzz/$t" ] && cp "$here/tests/fixtures/fuzz/$t"/* "$seeds/$t/" 2>/dev/null || true
done
# Theme files: the shipped theme and every fixture theme.
n=0
while IFS= read -r f; do
  n=$((n + 1)); cp "$f" "$seeds/theme_file/theme-$n.json" 2>/dev/null || true
done < <(find "$here/themes" "$here/tests/fixtures/themes" -name theme.json)
# Tool outputs: "<tool>\n" and then a recorded output.
for tool in mmcli wpctl bluetoothctl ip rfkill apt dnf; do
  for f in "$here/tests/fixtures/tools/$tool"/*; do
    [ -f "$f" ] || continue
    [ -d "$seeds/tool_output" ] && { printf '%s\n' "$tool"; cat "$f"; } > "$seeds/tool_output/$tool-$(basename "$f")"
  done
done

for t in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$t"
  mkdir -p "$corpus"
  if [ "$runs" = 0 ]; then echo "fuzz: $t (until stopped)"; else echo "fuzz: $t ($runs inputs)"; fi
  log="$build/fuzz-artifacts/$t.log"
  if ! "$build/fuzz/fuzz_$t" -runs="$limit" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$t-" \
      "$corpus" "$seeds/$t" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $t failed (input saved under $build/fuzz-artifacts/)"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$log" || true
done
echo "fuzz: all targets ran clean"
