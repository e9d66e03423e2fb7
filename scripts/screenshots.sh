#!/usr/bin/env bash
# Renders the main window in its states to PNG files in OUT (default: screenshots).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
out=${1:-screenshots}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build_dir" --target tesmar-screenshots
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build_dir/window/tesmar-screenshots" "$out"
