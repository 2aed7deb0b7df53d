#!/usr/bin/env bash
# The main job on the bundled demo: installs what is missing, builds the release preset, and renders
# every map of Marrowick, the demo game, into data/minimaps (one PNG image per map level).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tessmap_exe

out=data/minimaps
build/release/tessmap-cli/tessmap --env demo/marrowick.dme --jobs 0 minimap -o "$out" demo/maps/*.dmm
echo "demo: the images are in $out/"
