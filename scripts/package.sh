#!/usr/bin/env bash
# Builds the Debian packages into BUILD_DIR (default: build) from its build, and checks them with
# lintian: tesmar-connect_<version>_amd64.deb and tesmar-connect-calc_<version>_amd64.deb.
# Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_dependencies.sh demo package
build_dir=${BUILD_DIR:-build}
bash scripts/build.sh "$@"
rm -f "$build_dir"/tesmar-connect*.deb
(cd "$build_dir" && cpack -G DEB)
mapfile -t packages < <(ls "$build_dir"/tesmar-connect*.deb)
# Errors fail; the warnings left have their reasons in the README ("Install").
lintian --fail-on error "${packages[@]}"
echo "Packages: ${packages[*]}"
