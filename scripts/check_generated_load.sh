#!/usr/bin/env bash
# Loads the benchmarks' generated environment at full size (3000 modules, bench/generated_env.hpp)
# with `quillet-dump load --tree` and compares the tree it prints with the checksum recorded in
# bench/generated_load_tree.sha256: a change to the front end that should not change what it makes
# of a game must leave the checksum as it is. The tests compare a small environment of the same
# generator byte for byte; this one is too slow for them.
#
#   scripts/check_generated_load.sh            build the bench preset's tools, then compare
#   scripts/check_generated_load.sh --update   record the checksum of the tree printed now
#
# BUILD_DIR (default build/bench, the bench preset) names the build to use; JOBS (default 6) its
# build jobs. The tree printed is kept in $BUILD_DIR/generated_load_tree.txt for a closer look.
set -euo pipefail

cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/bench}
recorded=bench/generated_load_tree.sha256

if [ ! -f "$build/build.ninja" ]; then
  cmake --preset bench >/dev/null
fi
cmake --build "$build" -j "${JOBS:-6}" --target write_generated_env quillet-dump >/dev/null

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bench/write_generated_env" "$dir" >/dev/null
out="$build/generated_load_tree.txt"
dump="$PWD/$build/quillet/dump/quillet-dump"
# Run from the environment's directory, as the goldens are, so that no path of this machine shows.
(cd "$dir" && "$dump" load --tree environment.dme 2>/dev/null) >"$out"
now="$(sha256sum <"$out" | cut -d' ' -f1)  $(wc -c <"$out" | tr -d ' ')"

if [ "${1:-}" = "--update" ]; then
  echo "$now" >"$recorded"
  echo "recorded: $now"
  exit 0
fi
if [ "$now" = "$(cat "$recorded")" ]; then
  echo "same tree: $now"
else
  echo "the tree differs: $now, recorded $(cat "$recorded") (printed tree: $out)" >&2
  exit 1
fi
