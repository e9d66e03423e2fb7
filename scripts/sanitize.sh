#!/usr/bin/env bash
# Builds the tests with a sanitizer and runs them: scripts/sanitize.sh thread|address
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: scripts/sanitize.sh thread|address}
bash scripts/install_dependencies.sh
export BUILD_DIR=build-$kind
bash scripts/build.sh -DSANITIZE="$kind" -DTESMAR_BUILD_BENCH=OFF
# Races the sanitizer reports inside libraries it cannot see into are listed in tests/tsan.supp.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
cd "$BUILD_DIR"
export ASAN_OPTIONS="detect_leaks=1"
ctest --output-on-failure --timeout 600 -j2
