#!/usr/bin/env bash
# Loads the benchmarks' generated environments at full size (testing/generated_env.hpp: the 3000
# modules, and the game-shaped one of 7,000 files) with `quillet-dump load --tree` and compares the
# trees they print with the checksums recorded in bench/generated_load_tree.sha256 and
# bench/game_load_tree.sha256: a change to the front end that should not change what it makes of a
# game must leave the checksums as they are. The tests compare a small environment of the same
# generator byte for byte; these are too slow for them.
#
#   scripts/check_generated_load.sh            build the bench preset's tools, then compare
#   scripts/check_generated_load.sh --update   record the checksums of the trees printed now
#
# BUILD_DIR (default build/bench, the bench preset) names the build to use; JOBS (default 6) its
# build jobs. The trees printed are kept in $BUILD_DIR/<name>_load_tree.txt for a closer look.
set -euo pipefail

cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/bench}
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset bench >/dev/null
fi
cmake --build "$build" -j "${JOBS:-6}" --target write_generated_env quillet-dump >/dev/null

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
dump="$PWD/$build/quillet/dump/quillet-dump"
status=0

# check NAME ENV.dme [GENERATOR OPTIONS...]
check() {
  local name=$1 env=$2
  shift 2
  rm -rf "${dir:?}"/*
  "$build/bench/write_generated_env" "$@" "$dir" >/dev/null
  local out="$build/${name}_load_tree.txt" recorded="bench/${name}_load_tree.sha256"
  # Run from the environment's directory, as the goldens are, so that no path of this machine shows.
  (cd "$dir" && "$dump" load --tree "$env" 2>/dev/null) >"$out"
  local now
  now="$(sha256sum <"$out" | cut -d' ' -f1)  $(wc -c <"$out" | tr -d ' ')"
  if [ "$update" = 1 ]; then
    echo "$now" >"$recorded"
    echo "$name: recorded $now"
  elif [ "$now" = "$(cat "$recorded")" ]; then
    echo "$name: same tree: $now"
  else
    echo "$name: the tree differs: $now, recorded $(cat "$recorded") (printed tree: $out)" >&2
    status=1
  fi
}

update=0
[ "${1:-}" = "--update" ] && update=1
check generated environment.dme
check game game.dme --game
exit "$status"
