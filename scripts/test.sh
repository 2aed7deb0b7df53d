#!/usr/bin/env bash
# The test command: installs what is missing, builds the release preset and runs every test.
# With --sanitize (what CI runs) it also builds the dev preset (ASan+UBSan) and runs the tests
# there, and compiles the bench and fuzz-replay presets (running no benchmark and no campaign),
# so that the benchmarks and the fuzzer cannot break unseen.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    *) echo "usage: scripts/test.sh [--sanitize]" >&2; exit 2 ;;
  esac
done

scripts/deps.sh
jobs=$(nproc)

run_preset() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

run_preset release
if [ "$sanitize" -eq 1 ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_preset dev
  for preset in bench fuzz-replay; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
  done
fi
