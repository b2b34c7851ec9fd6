#!/usr/bin/env bash
# Builds only the fuzz targets (clang-14, ASan + UBSan, libFuzzer) into build-sanitize/ and runs
# each for FUZZ_RUNS inputs (default 20000). The whole checking build and its suite are
# scripts/sanitize.sh.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
if [ ! -f build-sanitize/build.ninja ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-sanitize -G Ninja \
    -DTALVIO_SANITIZE=ON -DTALVIO_FUZZ=ON -DTALVIO_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only"
fi
cmake --build build-sanitize --target fuzz_targets
bash fuzz/run.sh build-sanitize "${FUZZ_RUNS:-20000}"
