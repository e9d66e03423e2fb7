#!/usr/bin/env bash
# Builds the Excel stand-in and its check with mingw-w64 directly (no CMake) into a temporary
# folder, and runs the check under Wine in a fresh prefix. Wine's COM needs an X display for its
# apartment windows, so everything runs under xvfb-run. Needs g++-mingw-w64-x86-64-posix, wine,
# wine64, xvfb and xauth; as root it installs those that are missing. Exits with the check's code.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
compiler=x86_64-w64-mingw32-g++-posix

# Each a command, then the packages that bring it.
needs=("$compiler g++-mingw-w64-x86-64-posix" "wine wine wine64" "xvfb-run xvfb" "xauth xauth")
missing=()
for need in "${needs[@]}"; do
  read -ra words <<<"$need"
  command -v "${words[0]}" >/dev/null || missing+=("${words[@]:1}")
done
if ((${#missing[@]})); then
  if ((EUID != 0)); then
    echo "run_standin_check.sh: missing, to install: ${missing[*]}" >&2
    exit 2
  fi
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# No prompts for Wine's .NET and HTML engines, which nothing here uses.
export WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

flags=(-std=c++20 -O2 -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast
  -Wshadow=local -Werror -static)
libraries=(-lole32 -loleaut32 -luuid)
"$compiler" "${flags[@]}" -o "$work/excel_standin.exe" "$here/excel_standin.cpp" "$here/standin_dispatch.cpp" \
  "$here/standin_objects.cpp" "$here/standin_sheet.cpp" "${libraries[@]}" -lshell32
"$compiler" "${flags[@]}" -o "$work/standin_check.exe" "$here/standin_check.cpp" "${libraries[@]}"

# A fresh prefix's first start sets it up, 20 to 30 seconds; the check follows in the same display.
# shellcheck disable=SC2016 # the inner shell expands $1
xvfb-run -a sh -c 'wineboot -i && wineserver -w && wine "$1"' sh "$work/standin_check.exe"
