#!/usr/bin/env bash
# Builds the Windows programs (scripts/build_windows.sh, into BUILD_DIR, default build-windows) and
# makes, in that folder, the Windows download:
#   tesmar-connect-<version>-windows-x64.zip   the program's folder, to unzip anywhere
#   tesmar-connect-<version>-setup.exe         its NSIS installer (under Program Files, a Start-menu
#                                              entry, Add/Remove Programs; /S installs silently)
# Both hold what `cmake --install` of the build puts into a folder: the programs, the image folder,
# the icon, and the Qt plugins and DLLs the programs load. Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-windows}
BUILD_DIR=$build_dir bash scripts/build_windows.sh "$@"

version=$(sed -n 's/^project(TesmarConnect VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "No project(TesmarConnect VERSION ...) in CMakeLists.txt" >&2; exit 1; }
name=tesmar-connect-$version-windows-x64
zip_file=$PWD/$build_dir/$name.zip
setup_file=$PWD/$build_dir/tesmar-connect-$version-setup.exe

# The zip unpacks into a folder of its own name.
stage=$PWD/$build_dir/package/$name
rm -rf "$build_dir/package" "$zip_file" "$setup_file"
cmake --install "$build_dir" --prefix "$stage" --component program --strip > "$build_dir/package-install.log" \
  || { cat "$build_dir/package-install.log"; exit 1; }

(cd "$(dirname "$stage")" && zip -q -r -9 -X "$zip_file" "$name")

# The uninstaller deletes each installed file, then each folder deepest first: a folder that holds
# a file of the user's (an image in the firmware folder) stays.
uninstall_files=$PWD/$build_dir/package/uninstall_files.nsh
(cd "$stage"
  find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|Delete "$INSTDIR\\&"|'
  find . -mindepth 1 -depth -type d | sed 's|^\./||; s|/|\\|g; s|.*|RMDir "$INSTDIR\\&"|') > "$uninstall_files"
installed_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -DSTAGE="$stage" -DUNINSTALL_FILES="$uninstall_files" -DOUTPUT="$setup_file" \
  -DINSTALLED_KB="$installed_kb" "$build_dir/packaging/windows/tesmar-connect.nsi"

dlls=$(find "$stage" -iname '*.dll' | wc -l)
echo "Windows download, $dlls DLLs beside the programs:"
ls -l "$zip_file" "$setup_file"
