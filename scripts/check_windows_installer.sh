#!/usr/bin/env bash
# Makes the Windows zip and installer (scripts/package_windows.sh, BUILD_DIR default build-windows)
# and tries them under Wine, in a prefix made for the run in a temporary folder, on an X display of
# its own:
#   the installer, silently (/S): the files under Program Files, the Start-menu entry, the entry in
#   Add/Remove Programs; the installed window started from elsewhere, looking for firmware in its
#   installed folder and loading Qt's plugins from there; the installed meterctl.exe --help; the
#   silent uninstall, after which nothing of the installation is left but an image the user put
#   into the firmware folder, and a backup in c:\Tesmar\KLD-540C is as it was; installed again
#   and uninstalled with no image of the user's, not even the folder is left;
#   the zip, unpacked into a folder: the same two programs, with no path to Qt's or the compiler's
#   DLLs, so the zip must hold every DLL they load.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/x_display.sh
source scripts/x_display.sh
build_dir=${BUILD_DIR:-build-windows}
BUILD_DIR=$build_dir bash scripts/package_windows.sh

version=$(sed -n 's/^project(TesmarConnect VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
name=tesmar-connect-$version-windows-x64
zip_file=$PWD/$build_dir/$name.zip
setup_file=$PWD/$build_dir/tesmar-connect-$version-setup.exe
stage=$PWD/$build_dir/package/$name

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all
# No prompts to install Wine's .NET and HTML engines, which nothing here uses.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Nothing but the programs' own folder may provide their DLLs and plugins. Wine passes a variable
# named WINEQT_... to the program as QT_...; its QT_... variables it keeps to itself.
unset WINEPATH WINEQT_PLUGIN_PATH
display_pid=
window_pid=
finish() {
  [ -z "$window_pid" ] || kill -KILL "$window_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  [ -z "$display_pid" ] || kill "$display_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap finish EXIT
fail() {
  echo "Windows installer: $*" >&2
  exit 1
}

# A display of its own: the window runs on Qt's windows platform, the one shipped.
start_x_display
wineboot --init >/dev/null 2>&1
wineserver --wait

drive_c=$WINEPREFIX/drive_c
installed=$drive_c/Program\ Files/Tesmar\ Connect
installed_windows='C:\Program Files\Tesmar Connect'
shortcut=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Tesmar\ Connect.lnk
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TesmarConnect'

# wine_window FOLDER WINDOWS_FOLDER LOG: starts FOLDER's tesmar-connect.exe (WINDOWS_FOLDER, as the
# program names it) from the scratch folder, with its output in LOG.out and LOG.err, waits for its
# window, checks the trace lines for its firmware folder and the folder Qt's plugins came from, and
# ends it as a user would, by closing its window.
wine_window() {
  local folder=$1 windows_folder=$2 log=$3 started
  started=$(date +%s%N)
  (cd "$scratch" && WINEQT_ASSUME_STDERR_HAS_CONSOLE=1 WINEQT_DEBUG_PLUGINS=1 \
    exec wine "$folder/tesmar-connect.exe" --verbose > "$log.out" 2> "$log.err") &
  window_pid=$!
  local shown=false
  for _ in $(seq 600); do
    if xdotool search --onlyvisible --name "^Tesmar Connect" > /dev/null 2>&1; then
      shown=true
      break
    fi
    kill -0 "$window_pid" 2>/dev/null || break
    sleep 0.1
  done
  $shown || fail "the window of $folder/tesmar-connect.exe did not show: $(grep -v '^qt\.core' "$log.err")"
  echo "  its window showed $((($(date +%s%N) - started) / 1000000)) ms after wine started it"
  grep -qF "Firmware images are looked for in $windows_folder\\firmware (installed)" "$log.err" \
    || fail "$folder/tesmar-connect.exe looked for firmware elsewhere: $(grep 'Firmware' "$log.err")"
  # Qt says which plugin file it loaded; each must be the program's own.
  grep 'loaded library' "$log.err" > "$log.plugins" || fail "Qt loaded no plugin: $(cat "$log.err")"
  grep -q 'platforms/qwindows.dll" loaded library' "$log.plugins" || fail "no qwindows.dll loaded: $(cat "$log.plugins")"
  local plugin_folder=${windows_folder//\\//}
  if grep -vF "\"$plugin_folder/" "$log.plugins"; then
    fail "Qt loaded the plugins above from outside $windows_folder"
  fi
  # The program ends itself as its window closes, with the status of a kill (9), so only its end
  # is checked.
  wine taskkill /im tesmar-connect.exe > /dev/null 2>&1 || fail "taskkill found no tesmar-connect.exe"
  for _ in $(seq 60); do
    kill -0 "$window_pid" 2>/dev/null || break
    sleep 0.5
  done
  if kill -0 "$window_pid" 2>/dev/null; then
    fail "tesmar-connect.exe did not end when its window was closed"
  fi
  window_pid=
}

# A backup of the user's, which installing and uninstalling must leave as it is.
backup=$drive_c/Tesmar/KLD-540C/Backup\ 2026-12-01.csv
mkdir -p "$(dirname "$backup")"
printf 'Measurement Description: Motor 7\r\n2026-12-01 10:15:00,1.23E+05,10,100,\r\n' > "$backup"
backup_sum=$(sha256sum "$backup")

# install: the silent install, and what it must have made.
install() {
  echo "wine $(basename "$setup_file") /S"
  wine "$setup_file" /S || fail "the silent install failed"
  wineserver --wait
  [ -d "$installed" ] || fail "nothing was installed in $installed"
  diff -r "$stage" "$installed" > "$scratch/installed.diff" || true
  if grep -v "^Only in $installed: uninstall.exe" "$scratch/installed.diff"; then
    fail "the installed folder differs from what was packaged (above)"
  fi
  [ -f "$installed/uninstall.exe" ] || fail "no uninstall.exe"
  [ -f "$shortcut" ] || fail "no Start-menu entry $shortcut"
  wine reg query "$uninstall_key" /v UninstallString > "$scratch/uninstall_key.txt" 2>&1 \
    || fail "no entry in Add/Remove Programs: $(cat "$scratch/uninstall_key.txt")"
  grep -qF "\"$installed_windows\\uninstall.exe\"" "$scratch/uninstall_key.txt" \
    || fail "Add/Remove Programs names another uninstaller: $(cat "$scratch/uninstall_key.txt")"
}

# uninstall: the silent uninstall, after which the Start-menu entry, the uninstall entry and every
# installed file are gone and the user's backup is as it was.
uninstall() {
  echo "wine uninstall.exe /S"
  wine "$installed/uninstall.exe" /S || fail "the silent uninstall failed"
  # The uninstaller runs as a copy of itself in the temporary folder, so that it can delete itself.
  wineserver --wait
  [ ! -e "$shortcut" ] || fail "the Start-menu entry is left after the uninstall"
  if wine reg query "$uninstall_key" > /dev/null 2>&1; then
    fail "the entry in Add/Remove Programs is left after the uninstall"
  fi
  [ "$(sha256sum "$backup")" = "$backup_sum" ] || fail "the user's backup changed"
}

install
x86_64-w64-mingw32-objdump -p "$installed/tesmar-connect.exe" > "$scratch/headers.txt"
grep -q "^Subsystem.*(Windows GUI)" "$scratch/headers.txt" \
  || fail "tesmar-connect.exe is a console program: started from the Start menu it opens a console window too"

echo "The installed tesmar-connect.exe and meterctl.exe --help"
wine_window "$installed" "$installed_windows" "$scratch/installed"
wine "$installed/meterctl.exe" --help > "$scratch/help.txt" || fail "the installed meterctl.exe --help failed"
grep -q "^Usage: meterctl" "$scratch/help.txt" || fail "meterctl.exe --help printed: $(cat "$scratch/help.txt")"

# An image the user put into the firmware folder stays, with its folder, and nothing else.
image="$installed/firmware/KLD540C_3.16.bin"
printf 'the image of the user' > "$image"
uninstall
left=$(cd "$installed" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./firmware ./firmware/KLD540C_3.16.bin " ] || fail "left after the uninstall, beside the user's image: $left"
# Once the user has taken the image, installed again and uninstalled, nothing is left.
rm "$image"
install
uninstall
[ ! -e "$installed" ] || fail "left after the uninstall: $(find "$installed")"

echo "The unzipped tesmar-connect.exe and meterctl.exe --help"
unzipped=$scratch/unzipped
unzip -q "$zip_file" -d "$unzipped"
wine_window "$unzipped/$name" "Z:${unzipped//\//\\}\\$name" "$scratch/unzipped"
wine "$unzipped/$name/meterctl.exe" --help > "$scratch/help.txt" || fail "the unzipped meterctl.exe --help failed"
grep -q "^Usage: meterctl" "$scratch/help.txt" || fail "meterctl.exe --help printed: $(cat "$scratch/help.txt")"

echo "The Windows installer and zip passed: installed under Program Files with its Start-menu entry and its" \
  "uninstaller, the window found its firmware folder and plugins in its own folder, uninstalled leaving" \
  "nothing but the user's backup and firmware image; the unzipped programs ran with the DLLs in the zip alone."
