#!/usr/bin/env bash
# Runs fuzz campaigns side by side, one process each, seeded from the fixtures and the demo game.
#   fuzz/campaigns.sh OUT_DIR SECONDS [TARGET...]     (default: every target but eval-threads)
# Each target gets OUT_DIR/TARGET with its corpus, findings and summary.txt; a corpus already
# there is resumed. The binary is copied first, so that a rebuild does not disturb a campaign.
# FUZZ_BUILD_DIR (default build/fuzz) names the fuzz preset's build directory, so that a second
# fuzz build of the same tree does not share the first one's.
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:?usage: fuzz/campaigns.sh OUT_DIR SECONDS [TARGET...]}
seconds=${2:?usage: fuzz/campaigns.sh OUT_DIR SECONDS [TARGET...]}
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(eval load load-stages annotate bodies config lex expr dmm cli request dmi png deflate)

build=${FUZZ_BUILD_DIR:-build/fuzz}
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target tessmap-fuzz
mkdir -p "$out"
cp "$build/fuzz/tessmap-fuzz" "$out/tessmap-fuzz"

for target in "${targets[@]}"; do
  limits=()
  case "$target" in
    eval | eval-threads | expr)
      seeds=(--seed-lines quillet/folder/testdata/eval/cases.txt --seed-lines quillet/parser/testdata/expressions/cases.txt) ;;
    load | load-stages | annotate | bodies | lex)
      mapfile -t seeds < <(find quillet -path '*/testdata/*' -type f \( -name '*.dm' -o -name '*.dme' \) -printf '--seeds\n%p\n'; find demo -type f \( -name '*.dm' -o -name '*.dme' \) -printf '--seeds\n%p\n')
      # A load may spend a macro use's whole budget, up to half a second in a release build and
      # some eight times that with the sanitizers.
      [ "$target" = lex ] || limits=(--timeout-ms 10000) ;;
    config)
      mapfile -t seeds < <(find quillet/config/testdata/config -type f -name '*.toml' -printf '--seeds\n%p\n') ;;
    dmm)
      seeds=(--seeds tessmap/testdata/dmm --seed-lines fuzz/dmm_seeds.txt) ;;
    cli)
      seeds=(--seed-lines fuzz/cli_seeds.txt) ;;
    request)
      seeds=(--seed-lines fuzz/request_seeds.txt) ;;
    # --- Icon targets (dmi, png) ---
    dmi)
      mapfile -t seeds < <(find quillet/dmi/testdata/dmi -type f -printf '--seeds\n%p\n') ;;
    png)
      cmake --build "$build" --target tessmap-fuzz-png-seeds >/dev/null
      "$build/fuzz/tessmap-fuzz-png-seeds" "$out/png-seeds"
      seeds=(--seeds "$out/png-seeds") ;;
    # --- end of icon targets ---
    deflate)
      # Map text repeats as rendered rows do; icon files are already compressed, nearly random.
      seeds=(--seeds tessmap/testdata/dmm --seeds demo/maps) ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
  esac
  "$out/tessmap-fuzz" "$target" campaign "$out/$target" --seconds "$seconds" "${limits[@]}" "${seeds[@]}" >"$out/$target.log" 2>&1 &
done
wait
for target in "${targets[@]}"; do cat "$out/$target/summary.txt"; done
