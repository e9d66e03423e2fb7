#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests with mingw-w64 into build-windows/ (or
# BUILD_DIR), with warnings as errors: tesmar-connect.exe, meterctl.exe and the test programs,
# against Qt for Windows from the kit in ../shared/windows (TESMAR_WINDOWS_KIT names another
# folder holding qt-6.4.2-mingw-w64.tar.xz). The kit is unpacked into the build folder, never into
# the sources. The build runs its tools under Wine (cmake/wine_run.sh.in). Extra arguments go to
# cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_dependencies.sh windows
build_dir=${BUILD_DIR:-build-windows}

qt_name=qt-6.4.2-mingw-w64
kit_folder() {
  local folder
  for folder in "${TESMAR_WINDOWS_KIT:-}" ../shared/windows /work/shared/windows; do
    if [ -n "$folder" ] && [ -f "$folder/$qt_name.tar.xz" ]; then
      echo "$folder"
      return 0
    fi
  done
  echo "Qt for Windows ($qt_name.tar.xz) was not found in ../shared/windows: set TESMAR_WINDOWS_KIT to its folder" >&2
  return 1
}
kit=$(kit_folder)
qt=$PWD/$build_dir/$qt_name
if [ ! -f "$qt/unpacked.stamp" ] || [ "$kit/$qt_name.tar.xz" -nt "$qt/unpacked.stamp" ]; then
  echo "Unpacking $kit/$qt_name.tar.xz into $build_dir/"
  rm -rf "$qt"
  mkdir -p "$build_dir"
  tar -xJf "$kit/$qt_name.tar.xz" -C "$build_dir"
  touch "$qt/unpacked.stamp"
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$qt/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$qt" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DTESMAR_WARNINGS_AS_ERRORS=ON -DTESMAR_BUILD_BENCH=OFF "$@"
cmake --build "$build_dir"
