#!/usr/bin/env bash
# Renders the main window in its states, the upgrade's progress dialog over it, the review window
# and the first page of a report to PNG files, once with each metric twin of Helvetica that is
# installed, in OUT/<font> (default OUT: screenshots). The window asks for "Helvetica"; what the system gives for it differs in line
# height, so each twin is checked against the fixed window.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
out=${1:-screenshots}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build_dir" --target tesmar-screenshots

configs=$(mktemp -d)
trap 'rm -rf "$configs"' EXIT
for family in "Liberation Sans" "Nimbus Sans" "Arial"; do
  if [ -z "$(fc-list ":family=$family" family)" ]; then
    echo "$family is not installed: no screenshots with it"
    continue
  fi
  name=${family// /-}
  # Helvetica becomes this family before the system's own aliases are looked at.
  cat > "$configs/$name.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>Helvetica</string></test>
    <edit name="family" mode="assign" binding="strong"><string>$family</string></edit>
  </match>
  <include>/etc/fonts/fonts.conf</include>
</fontconfig>
CONF
  FONTCONFIG_FILE="$configs/$name.conf" QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
    "$build_dir/demo/tesmar-screenshots" "$out/$name"
  pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$out/$name/11-report.pdf" "$out/$name/11-report-page"
  echo "$out/$name/11-report-page.png"
done
