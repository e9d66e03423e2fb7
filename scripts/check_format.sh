#!/usr/bin/env bash
# Fails when a C++ source differs from the style in .clang-format; `scripts/check_format.sh --fix`
# rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_dependencies.sh test
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format-14 -i --style=file "${sources[@]}"
else
  clang-format-14 --dry-run --Werror --style=file "${sources[@]}"
  echo "${#sources[@]} sources in the style of .clang-format."
fi
