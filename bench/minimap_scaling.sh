#!/usr/bin/env bash
# How `tessmap minimap` scales with its pool: the 8 maps of a generated game rendered by one
# process with --jobs 1 and by one with --jobs 8, each whole process timed, alternately RUNS times
# (default 3); prints every wall time, the medians and their ratio, and checks that both runs
# wrote the same images.
#
#   build/bench/bench/render_bench --write-game /tmp/station
#   bench/minimap_scaling.sh /tmp/station [path/to/tessmap]
#
# The tool defaults to the bench build's. The images go to a temporary directory, removed at the end.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 GAME_DIR [TESSMAP]" >&2
  exit 2
fi
game=$1
tool=${2:-"$(dirname "$0")/../build/bench/tessmap-cli/tessmap"}
runs=${RUNS:-3}
shopt -s nullglob
maps=("$game"/maps/station_*.dmm)
if [[ ! -f "$game/station.dme" || ${#maps[@]} -eq 0 ]]; then
  echo "$game holds no generated game: write one with render_bench --write-game $game" >&2
  exit 2
fi
if [[ ! -x "$tool" ]]; then
  echo "$tool is not an executable: build the bench preset or name the tool" >&2
  exit 2
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The wall seconds of one whole run with the given --jobs.
run() {
  local jobs=$1 start end
  start=$EPOCHREALTIME
  "$tool" --env "$game/station.dme" --jobs "$jobs" minimap -o "$out/jobs-$jobs" "${maps[@]}" >/dev/null 2>&1
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

serial=()
parallel=()
for ((i = 1; i <= runs; ++i)); do
  serial+=("$(run 1)")
  parallel+=("$(run 8)")
  echo "run $i: --jobs 1 ${serial[-1]} s, --jobs 8 ${parallel[-1]} s"
done
s=$(median "${serial[@]}")
p=$(median "${parallel[@]}")
echo "maps: ${#maps[@]}"
echo "median --jobs 1: $s s"
echo "median --jobs 8: $p s"
awk -v s="$s" -v p="$p" 'BEGIN { printf "ratio: %.2fx\n", s / p }'
if diff -r "$out/jobs-1" "$out/jobs-8" >/dev/null; then
  echo "images: the same bytes from both"
else
  echo "images: the two runs wrote different files" >&2
  exit 1
fi
