# Sourced by scripts/sanitize.sh and scripts/fuzz-smoke.sh from the repository root: configures
# the checking build (clang-14, AddressSanitizer with leak checking, UndefinedBehaviorSanitizer,
# the libFuzzer targets) into build-sanitize/ once; later runs reuse it.
if [ ! -f build-sanitize/build.ninja ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-sanitize -G Ninja \
    -DTALVIO_SANITIZE=ON -DTALVIO_FUZZ=ON -DTALVIO_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only"
fi
