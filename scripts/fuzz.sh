#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) into build-fuzz/ and runs each for
# SECONDS (default 20) from its seed corpus: scripts/fuzz.sh [SECONDS [CMAKE_ARGUMENTS...]]
# Fails when a target crashes, leaks or breaks an invariant; the input is left in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}

bash scripts/install_dependencies.sh test
export BUILD_DIR=build-fuzz
bash scripts/build.sh -DCMAKE_CXX_COMPILER=clang++ -DTESMAR_FUZZ=ON "${@:2}"
# The targets are listed once, in fuzz/CMakeLists.txt, which writes their names here.
mapfile -t targets < build-fuzz/fuzz/targets.txt

crashes=$PWD/build-fuzz/crashes
mkdir -p "$crashes"
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1"
failed=()
for target in "${targets[@]}"; do
  echo "== $target for ${seconds} s"
  # Inputs found on the way go to a scratch copy, so the committed seeds stay as they are.
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  if ! "build-fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$crashes/$target-" "$work" "fuzz/corpus/$target"; then
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found a fault in: ${failed[*]} (inputs in $crashes)" >&2
  exit 1
fi
echo "Every fuzz target ran ${seconds} s without a fault."
