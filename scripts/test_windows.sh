#!/usr/bin/env bash
# Builds the Windows programs and tests (scripts/build_windows.sh) and runs every test as a Windows
# program under Wine, in a Wine prefix made for the run in a temporary folder and removed after it,
# on an X display of its own (Wine's COM makes windows; the Qt tests draw offscreen); then
# meterctl.exe and the window against the Linux build's emulated meter (scripts/check_windows_meter.sh,
# which needs build-ci); then the zip and the installer made from that build, tried under Wine
# (scripts/check_windows_installer.sh). Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/x_display.sh
source scripts/x_display.sh
build_dir=${BUILD_DIR:-build-windows}
BUILD_DIR=$build_dir bash scripts/build_windows.sh

run_folder=$(mktemp -d)
export TESMAR_WINEPREFIX=$run_folder/prefix WINEPREFIX=$run_folder/prefix
display_pid=
finish() {
  wineserver -k 2>/dev/null || true
  [ -z "$display_pid" ] || kill "$display_pid" 2>/dev/null || true
  rm -rf "$run_folder"
}
trap finish EXIT

# A display of its own.
start_x_display

# The prefix is made once, before the tests start; then a server that stays up between them, with
# Wine's own services and desktop started here: started by a test, they would hold ctest's pipe to
# it open.
"$build_dir/wine_run.sh" cmd /c exit 0
wineserver --wait
# Its standard error gets a dump of all its objects each time a pseudo-terminal that it held as a
# COM port hangs up, thousands of lines: kept out of the log.
wineserver --persistent 2> "$run_folder/wineserver.err"
"$build_dir/wine_run.sh" cmd /c exit 0
(cd "$build_dir" && ctest --output-on-failure --timeout 300 -j2 "$@")
# Then meterctl.exe and the window against the Linux emulated meter, in the same prefix.
BUILD_DIR=$build_dir bash scripts/check_windows_meter.sh
BUILD_DIR=$build_dir bash scripts/check_windows_installer.sh
