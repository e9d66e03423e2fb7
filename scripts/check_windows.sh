#!/usr/bin/env bash
# Compiles the Windows side of every source that has one with mingw-w64, so that code which only
# Windows builds would see cannot rot unseen here. The Windows-only sources that need no Qt (the
# Excel automation) are compiled for real and linked into a DLL against the COM libraries, so a
# missing function or library shows. Qt for Windows is not packaged for Debian, so sources that
# need Qt are checked for syntax and types against the Linux Qt headers (which pick their Windows
# branches on _WIN32); those are not linked.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_dependencies.sh test

syntax_compiler=x86_64-w64-mingw32-g++-posix
compiler=x86_64-w64-mingw32-g++-win32
qt=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
qt_includes=(-isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui" -isystem "$qt/QtWidgets"
  -isystem "$qt/QtSerialPort")
# -Wno-attributes: the Linux Qt headers' export macros do not match their Windows declarations.
syntax_flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -Wno-attributes)
# The project's own warnings (cmake/build_flags.cmake), as errors.
flags=(-std=c++20 -O2 -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast
  -Wshadow=local -Werror)
com_libraries=(-lole32 -loleaut32 -luuid)

# Whether the file, or a header of ours it includes, includes Qt.
needs_qt() {
  grep -q '^#include <Q' "$1" && return 0
  local header
  for header in $(sed -n 's/^#include "\(.*\)"/\1/p' "$1"); do
    [ -f "$header" ] && needs_qt "$header" && return 0
  done
  return 1
}

mapfile -t sources < <({ git ls-files '*.cpp' | xargs grep -l -E 'Q_OS_WIN|_WIN32'; git ls-files 'export/excel/*.cpp'; } | sort -u)
if [ ${#sources[@]} -eq 0 ]; then
  echo "No source has a Windows side."
  exit 0
fi

objects_dir=$(mktemp -d)
trap 'rm -rf "$objects_dir"' EXIT
objects=()
for source in "${sources[@]}"; do
  if needs_qt "$source"; then
    echo "Windows side of $source (syntax and types, with Qt's headers)"
    "$syntax_compiler" "${syntax_flags[@]}" -I. "${qt_includes[@]}" "$source"
  else
    echo "Windows side of $source (compiled)"
    object="$objects_dir/$(echo "$source" | tr / _).o"
    "$compiler" "${flags[@]}" -I. -c "$source" -o "$object"
    objects+=("$object")
  fi
done
if [ ${#objects[@]} -gt 0 ]; then
  echo "Linking the ${#objects[@]} compiled sources into a DLL with ${com_libraries[*]}"
  "$compiler" -shared -static-libgcc -static-libstdc++ -Wl,--no-undefined -o "$objects_dir/windows_side.dll" \
    "${objects[@]}" "${com_libraries[@]}"
fi
echo "${#sources[@]} sources compiled for Windows (${#objects[@]} compiled and linked)."
