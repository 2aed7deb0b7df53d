#!/usr/bin/env bash
# Whole-process load of the game-shaped environment (testing/generated_env.hpp), as a user meets
# it: `quillet-dump load` run RUNS times (default 5) with the whole machine, then RUNS times on
# one core (`taskset -c 0`), printing each run's wall time and peak memory and the median of
# each. Also times `cat` of the same files, the cost of reading the bytes alone.
#
#   bench/load_game.sh            build the bench preset's tools, then measure
#
# BUILD_DIR (default build/bench) names the build to use; JOBS (default 6) its build jobs.
set -euo pipefail

cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/bench}
runs=${RUNS:-5}
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset bench >/dev/null
fi
cmake --build "$build" -j "${JOBS:-6}" --target write_generated_env quillet-dump >/dev/null

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bench/write_generated_env" --game "$dir" >/dev/null
dump="$PWD/$build/quillet/dump/quillet-dump"
echo "environment: $(find "$dir" -name '*.dm*' | wc -l) files, $(du -sb "$dir" | cut -f1) bytes"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {
  local label=$1
  shift
  local times=() peaks=()
  for _ in $(seq "$runs"); do
    # %e wall seconds, %M peak resident kilobytes.
    local out
    out=$(cd "$dir" && /usr/bin/time -f '%e %M' "$@" load game.dme 2>&1 >/dev/null | tail -1)
    times+=("${out% *}")
    peaks+=("${out#* }")
  done
  echo "$label: wall ${times[*]} s, median $(printf '%s\n' "${times[@]}" | median) s;" \
    "peak $(printf '%s\n' "${peaks[@]}" | median) KB median, $(printf '%s\n' "${peaks[@]}" | sort -n | tail -1) KB max"
}

find "$dir" -name '*.dm*' -print0 | xargs -0 cat >/dev/null
start=$(date +%s.%N)
find "$dir" -name '*.dm*' -print0 | xargs -0 cat >/dev/null
echo "cat of the same files: $(echo "$(date +%s.%N) - $start" | bc) s"
measure "pool" "$dump"
measure "one core" taskset -c 0 "$dump"
