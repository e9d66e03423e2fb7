#!/usr/bin/env bash
# Compiles the Windows side of every source that has one with mingw-w64, so that code which only
# Windows builds would see cannot rot unseen here. Qt for Windows is not packaged for Debian, so
# sources that need Qt are checked for syntax and types against the Linux Qt headers (which pick
# their Windows branches on _WIN32); nothing is linked.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_dependencies.sh

compiler=x86_64-w64-mingw32-g++-posix
qt=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
includes=(-I.
  -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui" -isystem "$qt/QtWidgets" -isystem "$qt/QtSerialPort")
# -Wno-attributes: the Linux Qt headers' export macros do not match their Windows declarations.
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -Wno-attributes)

mapfile -t sources < <(git ls-files '*.cpp' | xargs grep -l -E 'Q_OS_WIN|_WIN32' | sort)
if [ ${#sources[@]} -eq 0 ]; then
  echo "No source has a Windows side."
  exit 0
fi
for source in "${sources[@]}"; do
  echo "Windows side of $source"
  "$compiler" "${flags[@]}" "${includes[@]}" "$source"
done
echo "${#sources[@]} sources compiled for Windows."
