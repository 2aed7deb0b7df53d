#!/usr/bin/env bash
# Installs the Debian packages tessmap builds and runs with, when any is missing.
# Safe to run again and again: it does nothing once everything is present.
#
# It speaks Debian's apt-get and dpkg only. On another system, install the packages below (or
# their equivalents: the README lists the versions the build needs) by hand and set
# TESSMAP_NO_DEPS=1, which makes this script, and so scripts/test.sh and scripts/demo.sh, leave
# the packages to you.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libcli11-dev nlohmann-json3-dev libtomlplusplus-dev libtbb-dev
  libspng-dev zlib1g-dev libfmt-dev libtsl-ordered-map-dev robin-map-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  pngcrush optipng
)

if [ "${TESSMAP_NO_DEPS:-}" = 1 ]; then
  exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "deps: this system has no apt-get and dpkg, which this script installs packages with." >&2
  echo "deps: install these packages (or your system's equivalents) yourself, then run again" >&2
  echo "deps: with TESSMAP_NO_DEPS=1: ${PACKAGES[*]}" >&2
  exit 1
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "deps: missing packages (${missing[*]}) and neither root nor sudo is available" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
