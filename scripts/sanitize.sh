#!/usr/bin/env bash
# Builds the tests with a sanitizer and runs them: scripts/sanitize.sh thread|address
#   thread    ThreadSanitizer, in build-thread/
#   address   AddressSanitizer with LeakSanitizer and UndefinedBehaviorSanitizer, in build-address/
# Further arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: scripts/sanitize.sh thread|address [cmake arguments]}
shift
case "$kind" in
  thread) sanitizers=thread ;;
  address) sanitizers=address,undefined ;;
  *) echo "usage: scripts/sanitize.sh thread|address [cmake arguments]" >&2; exit 2 ;;
esac
bash scripts/install_dependencies.sh test
export BUILD_DIR=build-$kind
bash scripts/build.sh -DSANITIZE="$sanitizers" -DTESMAR_BUILD_BENCH=OFF "$@"
# tests/tsan.supp passes over what the thread sanitizer reports inside libraries it cannot see into;
# the window tests add their own file for Qt's paint threads (tests/window/CMakeLists.txt).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 -j2
