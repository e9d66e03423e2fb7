#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tesmar Connect against the emulated meter on a
# pseudo-terminal, so the real serial code runs without hardware.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_dependencies.sh
bash scripts/build.sh
exec "${BUILD_DIR:-build}/window/tesmar-connect-demo" "$@"
