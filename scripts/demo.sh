#!/usr/bin/env bash
# Installs what the demo lacks, builds only the demo (in build-demo/, without the tests and
# benchmarks) and starts Tesmar Connect against the emulated meter on a pseudo-terminal, so the real
# serial code runs without hardware.
set -euo pipefail
cd "$(dirname "$0")/.."
# Before anything is installed or built, so a machine without a display learns it at once.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here: run this in a desktop session, or as QT_QPA_PLATFORM=vnc bash scripts/demo.sh and connect a VNC viewer to port 5900." >&2
  exit 1
fi
bash scripts/install_dependencies.sh demo
build_dir=build-demo
BUILD_DIR=$build_dir TARGET=tesmar-connect-demo bash scripts/build.sh -DTESMAR_BUILD_TESTS=OFF -DTESMAR_BUILD_BENCH=OFF
exec "$build_dir/demo/tesmar-connect-demo" "$@"
