#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default: build): every target, or only TARGET when it is set.
# Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build_dir" ${TARGET:+--target "$TARGET"}
