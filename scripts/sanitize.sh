#!/usr/bin/env bash
# The checking build: clang-14 with AddressSanitizer (leak checking included) and
# UndefinedBehaviorSanitizer, into build-sanitize/. Runs the whole test suite there, then every
# fuzz target for a fixed number of inputs (FUZZ_RUNS, default 20000). The same build serves
# both: the libraries carry the fuzzers' coverage instrumentation too.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
. scripts/sanitize-configure.sh
cmake --build build-sanitize
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/scripts/sanitize.supp:print_suppressions=0"
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)" --timeout 600 "$@"
bash fuzz/run.sh build-sanitize "${FUZZ_RUNS:-20000}"
