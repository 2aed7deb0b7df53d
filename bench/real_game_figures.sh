#!/usr/bin/env bash
# Whole `tessmap minimap` runs on a game of a real game's size, each against what it is held to,
# alternately RUNS times (default 5), printing every run, the medians and their ratios:
#
#   1. one station level with --jobs 8, against `quillet-dump load` of the same environment;
#   2. the same level with --jobs 1, against a --jobs 1 run that only loads the environment (the
#      difference is everything after the load, on one worker);
#   3. a map of 255 x 400 tiles on 5 levels with --jobs 8 (its peak memory is what it is held to).
#
# The game is render_bench's station game (its icons, its code and 255 x 255 maps) with the
# game-shaped code of write_generated_env --game beside it, 45 MB in 7,000 files, in one
# environment: DIR/real.dme. The tall map, DIR/tall/tall_5.dmm, is station_1's dictionary with its
# columns' rows repeated to 400 and shifted on each level. Everything is written to DIR the first
# time and used again after.
#
#   bench/real_game_figures.sh DIR
#
# BUILD_DIR (default build/bench) names the build whose tools are built and timed.
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/bench}
runs=${RUNS:-5}
if ! command -v /usr/bin/time >/dev/null 2>&1; then
  echo "$0 needs GNU time (/usr/bin/time, Debian's package time) for the peak memory" >&2
  exit 2
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset bench >/dev/null
fi
cmake --build "$build" --target render_bench write_generated_env quillet-dump tessmap >/dev/null
tool="$PWD/$build/tessmap-cli/tessmap"
dump="$PWD/$build/quillet/dump/quillet-dump"
mkdir -p "$1"
dir=$(cd "$1" && pwd)

if [ ! -f "$dir/real.dme" ]; then
  "$build/bench/render_bench" --write-game "$dir" >/dev/null
  "$build/bench/write_generated_env" --game "$dir/big" >/dev/null
  # The station's code, then the game-shaped code's includes from its folder, without its map.
  {
    echo '// The station code, and a real game'"'"'s worth of code beside it'
    echo '#include "code\station.dm"'
    grep -v '^//' "$dir/big/game.dme" | grep -v '\.dmm"$' | sed 's/^#include "/#include "big\\/'
  } >"$dir/real.dme.part"
  mv "$dir/real.dme.part" "$dir/real.dme"
fi
if [ ! -f "$dir/tall/tall_5.dmm" ]; then
  mkdir -p "$dir/tall"
  awk '
    grid == 0 && /^\(1,1,1\) = \{"$/ { grid = 1 }
    grid == 0 { print; next }
    /^\([0-9]+,1,1\) = \{"$/ { column++; rows = 0; next }
    /^"\}$/ { next }
    { cell[column, rows++] = $0; height = rows }
    END {
      for (z = 0; z < 5; z++)
        for (x = 1; x <= column; x++) {
          printf "(%d,1,%d) = {\"\n", x, z + 1
          for (y = 0; y < 400; y++) print cell[x, (y + z * 37) % height]
          print "\"}"
        }
    }' "$dir/maps/station_1.dmm" >"$dir/tall/tall_5.dmm.part"
  mv "$dir/tall/tall_5.dmm.part" "$dir/tall/tall_5.dmm"
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One whole run in DIR: "<wall seconds> <peak KB>".
timed() { (cd "$dir" && /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1); }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# Runs A and B alternately and prints their medians and the medians of the pairs' ratios and
# differences.
pair() {
  local label=$1 a=$2 b=$3 walls_a=() walls_b=() peaks_a=() peaks_b=() ratios=() gaps=() ra rb
  for ((i = 1; i <= runs; ++i)); do
    ra=$(eval "timed $a")
    rb=$(eval "timed $b")
    walls_a+=("${ra% *}") peaks_a+=("${ra#* }") walls_b+=("${rb% *}") peaks_b+=("${rb#* }")
    ratios+=("$(awk -v x="${ra% *}" -v y="${rb% *}" 'BEGIN { printf "%.3f", x / y }')")
    gaps+=("$(awk -v x="${ra% *}" -v y="${rb% *}" 'BEGIN { printf "%.2f", x - y }')")
  done
  echo "$label"
  echo "  A: wall ${walls_a[*]} s, median $(median "${walls_a[@]}") s, peak median $(($(median "${peaks_a[@]}") / 1024)) MiB"
  echo "  B: wall ${walls_b[*]} s, median $(median "${walls_b[@]}") s, peak median $(($(median "${peaks_b[@]}") / 1024)) MiB"
  echo "  A/B: median $(median "${ratios[@]}"); A-B: median $(median "${gaps[@]}") s"
}

pair "1. one level, --jobs 8 (A) against quillet-dump load (B)" \
  "$tool -e real.dme --jobs 8 minimap -o $out/a maps/station_1.dmm" "$dump load real.dme"
pair "2. one level, --jobs 1 (A) against the load alone, --jobs 1 (B)" \
  "$tool -e real.dme --jobs 1 minimap -o $out/a maps/station_1.dmm" "$tool -e real.dme --jobs 1 minimap -o $out/b"
pair "3. 255 x 400 x 5, --jobs 8 (A) against quillet-dump load (B)" \
  "$tool -e real.dme --jobs 8 minimap -o $out/a tall/tall_5.dmm" "$dump load real.dme"
