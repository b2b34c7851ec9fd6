#!/usr/bin/env bash
# The program built by g++ with the checking build's sanitizers, into build-gcc-sanitize/: g++
# evaluates constant expressions under UndefinedBehaviorSanitizer more strictly than clang does,
# so what the clang build accepts can stop this one. Builds the program alone, optimised as
# lightly as the clang build is, to keep it to a few minutes; the suite runs under the clang
# build (scripts/sanitize.sh).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
if [ ! -f build-gcc-sanitize/build.ninja ]; then
  CC=gcc CXX=g++ cmake -S . -B build-gcc-sanitize -G Ninja -DTALVIO_SANITIZE=ON \
    -DTALVIO_BUILD_TESTS=OFF -DTALVIO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
fi
cmake --build build-gcc-sanitize --target talvio-settings "$@"
