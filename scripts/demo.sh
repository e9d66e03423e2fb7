#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tesmar Connect against the emulated meter on a
# pseudo-terminal, so the real serial code runs without hardware.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_dependencies.sh
bash scripts/build.sh
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here: run this in a desktop session, or as QT_QPA_PLATFORM=vnc bash scripts/demo.sh and connect a VNC viewer to port 5900." >&2
  exit 1
fi
exec "${BUILD_DIR:-build}/demo/tesmar-connect-demo" "$@"
