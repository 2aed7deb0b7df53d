#!/usr/bin/env bash
# Runs fuzz campaigns side by side, one process each, seeded from the fixtures and the demo game.
#   fuzz/campaigns.sh OUT_DIR SECONDS [TARGET...]     (default: every target but eval-threads)
# Each target gets OUT_DIR/TARGET with its corpus, findings and summary.txt; a corpus already
# there is resumed. The binary is copied first, so that a rebuild does not disturb a campaign.
# Each target starts from its own seeds (--target-seeds: the ones its file in fuzz/targets/
# names, which the fuzz_seeds.* tests replay too); the png target's are written into
# OUT_DIR/png-seeds first.
# FUZZ_BUILD_DIR (default build/fuzz) names the fuzz preset's build directory, so that a second
# fuzz build of the same tree does not share the first one's.
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:?usage: fuzz/campaigns.sh OUT_DIR SECONDS [TARGET...]}
seconds=${2:?usage: fuzz/campaigns.sh OUT_DIR SECONDS [TARGET...]}
shift 2
targets=("$@")

build=${FUZZ_BUILD_DIR:-build/fuzz}
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target tessmap-fuzz tessmap-fuzz-png-seeds
mkdir -p "$out"
cp "$build/fuzz/tessmap-fuzz" "$out/tessmap-fuzz"
"$build/fuzz/tessmap-fuzz-png-seeds" "$out/png-seeds"

mapfile -t known < <("$out/tessmap-fuzz" --list)
# eval-threads keeps eight cores busy: it runs only when named.
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(printf '%s\n' "${known[@]}" | grep -vx eval-threads)
for target in "${targets[@]}"; do
  printf '%s\n' "${known[@]}" | grep -qx -- "$target" || { echo "unknown target $target" >&2; exit 2; }
done

for target in "${targets[@]}"; do
  limits=()
  case "$target" in
    # A load may spend a macro use's whole budget, up to half a second in a release build and
    # some eight times that with the sanitizers.
    load | load-stages | annotate | bodies) limits=(--timeout-ms 10000) ;;
  esac
  "$out/tessmap-fuzz" "$target" campaign "$out/$target" --seconds "$seconds" --target-seeds --written-seeds "$out" \
    "${limits[@]}" >"$out/$target.log" 2>&1 &
done
wait
for target in "${targets[@]}"; do cat "$out/$target/summary.txt"; done
