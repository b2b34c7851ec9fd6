#!/usr/bin/env bash
# Builds only the fuzz targets (clang-14, ASan + UBSan, libFuzzer) into build-sanitize/ and runs
# each for FUZZ_RUNS inputs (default 20000). The whole checking build and its suite are
# scripts/sanitize.sh.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
. scripts/sanitize-configure.sh
cmake --build build-sanitize --target fuzz_targets
bash fuzz/run.sh build-sanitize "${FUZZ_RUNS:-20000}"
