#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test and check, as CI does:
#   the sources' style against .clang-format;
#   the test suite, built with warnings as errors in build-ci/ (benchmarks built too);
#   the Debian packages made from that build, checked by lintian, installed, tried and removed;
#   the suite under ThreadSanitizer, then under AddressSanitizer with UndefinedBehaviorSanitizer;
#   the Windows programs and tests, cross-built with mingw-w64 and the tests run under Wine;
#   each fuzz target for a short time.
# scripts/test.sh --quick builds the suite and runs it, nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
case "${1:-}" in
  "") ;;
  --quick) quick=true ;;
  *)
    echo "usage: scripts/test.sh [--quick]" >&2
    exit 2
    ;;
esac

# The suite's own folder, the only one configured with warnings as errors; the packages are made
# from it too.
suite_dir=build-ci

step() {
  local name=$1 started=$SECONDS
  shift
  echo "=== $name"
  "$@"
  echo "=== $name: passed in $((SECONDS - started)) s"
}

test_suite() {
  BUILD_DIR=$suite_dir bash scripts/build.sh -DTESMAR_WARNINGS_AS_ERRORS=ON
  (cd "$suite_dir" && ctest --output-on-failure --timeout 300 -j2)
}

bash scripts/install_dependencies.sh test
# The scripts below need nothing more, so they skip the check.
export TESMAR_NEEDS_CHECKED=test
if $quick; then
  step "Test suite" test_suite
  exit 0
fi
step "Style of the sources" bash scripts/check_format.sh
step "Test suite" test_suite
step "Debian packages, installed and tried" env BUILD_DIR=$suite_dir bash scripts/check_installed.sh
step "ThreadSanitizer" bash scripts/sanitize.sh thread
step "AddressSanitizer and UndefinedBehaviorSanitizer" bash scripts/sanitize.sh address
step "Windows programs built with mingw-w64, tests run under Wine" bash scripts/test_windows.sh
step "Fuzz targets, 20 s each" bash scripts/fuzz.sh 20
