#!/usr/bin/env bash
# Draws the icon and the logo from our own code and writes resources/icon.b64 and resources/logo.b64.
# Usage: resources/make_artwork.sh [BUILD_FOLDER]
# The plain icon.ico, logo.png and icon_N.png land in BUILD_FOLDER/artwork-preview for a look.
set -euo pipefail

resources=$(cd "$(dirname "$0")" && pwd)
repository=$(dirname "$resources")
build=${1:-$repository/build-artwork}
preview=$build/artwork-preview

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$repository" -B "$build" -G Ninja
fi
cmake --build "$build" --target make_artwork
mkdir -p "$preview"
"$build/resources/make_artwork/make_artwork" "$resources" "$preview"
echo "Wrote $resources/icon.b64 and $resources/logo.b64; previews in $preview"
