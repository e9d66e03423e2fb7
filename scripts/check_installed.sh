#!/usr/bin/env bash
# Builds the Debian packages from the build in BUILD_DIR (default: build), installs them as a user
# would (apt-get install ./…deb), tries the installed programs from outside the source tree with
# the build tree moved aside, and removes them again. Run as root or with sudo, on a machine where
# installing a package is fine (CI's is thrown away).
set -euo pipefail
cd "$(dirname "$0")/.."
repository=$PWD
build_dir=${BUILD_DIR:-build}
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

bash scripts/package.sh "$@"
mapfile -t packages < <(ls "$PWD/$build_dir"/tesmar-connect*.deb)

scratch=$(mktemp -d)
home=$scratch/home
hidden_build=$repository/$build_dir.moved-aside
emulator_pid=
office_pid=
finish() {
  [ -z "$emulator_pid" ] || kill "$emulator_pid" 2> /dev/null || true
  [ -z "$office_pid" ] || kill -- "-$office_pid" 2> /dev/null || true
  [ ! -d "$hidden_build" ] || mv "$hidden_build" "$repository/$build_dir"
  rm -rf "$scratch"
}
trap finish EXIT
fail() {
  echo "Installed package: $*" >&2
  exit 1
}

# A backup of the user's that installing and removing the packages must leave as it is.
backup="$home/Tesmar/KLD-540C/Backup 2026-12-01.csv"
mkdir -p "$(dirname "$backup")"
printf 'Measurement Description: Motor 7\n2026-12-01 10:15:00,1.23E+05,10,100,\n' > "$backup"
backup_sum=$(sha256sum "$backup")

echo "Installing ${packages[*]}"
# apt-get installs a file it is given by a path, as ./name.deb.
local_packages=()
for package in "${packages[@]}"; do
  cp "$package" "$scratch/"
  local_packages+=("./$(basename "$package")")
done
(cd "$scratch" && HOME=$home DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q \
  --no-install-recommends "${local_packages[@]}" > "$scratch/apt.log") || { cat "$scratch/apt.log"; fail "apt-get install failed"; }

# Nothing of the build tree may be needed from here on.
mv "$repository/$build_dir" "$hidden_build"
cd "$scratch"
export HOME=$home

echo "meterctl --help"
meterctl --help > help.txt || fail "meterctl --help failed"
echo "man -l /usr/share/man/man1/meterctl.1.gz"
MANWIDTH=100 man -l /usr/share/man/man1/meterctl.1.gz > manual.txt 2> manual.err || fail "man -l: $(cat manual.err)"
[ ! -s manual.err ] || fail "man -l warned: $(cat manual.err)"
# The manual page is made from the help, so every command the help names is in it.
for command in list identify download stream "clock get" "clock set" upgrade report plot; do
  grep -q "^ *$command" manual.txt || fail "the manual page lacks the command '$command' of meterctl --help"
done
echo "desktop-file-validate, appstreamcli validate --no-net"
desktop-file-validate /usr/share/applications/com.tesmar.Connect.desktop || fail "the desktop entry is not valid"
appstreamcli validate --no-net /usr/share/metainfo/com.tesmar.Connect.metainfo.xml > appstream.txt \
  || { cat appstream.txt; fail "the AppStream data is not valid"; }
for size in 16 32 48 64 128 256; do
  [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/com.tesmar.Connect.png" ] || fail "no ${size} px icon"
done

echo "meterctl identify and download --sheet against the emulated meter"
# The user's own office, with a spreadsheet opened through a port of the check's own; the export
# finds the office unasked, as on a desktop. (An office without a window crashes on a document
# named on its command line, so the spreadsheet is made through UNO.) On a new profile the office
# starts over once, and a client that reached the first start lost it mid-call (python3 crashed
# in CI): the profile is made first by an office that ends once it has started.
soffice --headless --invisible --nologo --norestore --nodefault --terminate_after_init > office.log 2>&1 \
  || fail "the office could not make its profile: $(cat office.log)"
office_port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
setsid soffice --headless --invisible --nologo --norestore --nodefault \
  "--accept=socket,host=127.0.0.1,port=$office_port;urp;" > office.log 2>&1 &
office_pid=$!
/usr/bin/python3 "$repository/scripts/office_spreadsheet.py" open "$office_port" || fail "no spreadsheet: $(cat office.log)"
/usr/lib/tesmar-connect/tesmar-emulated-meter --measurements 12 --unpaced > emulator.out 2> emulator.err &
emulator_pid=$!
for _ in $(seq 50); do
  [ -s emulator.out ] && break
  sleep 0.1
done
port=$(head -n 1 emulator.out)
[ -n "$port" ] || fail "the emulated meter printed no port: $(cat emulator.err)"
meterctl --port "$port" identify > identify.txt || fail "meterctl identify failed: $(cat identify.txt)"
grep -q "^Model: KLD-540C" identify.txt || fail "meterctl identify printed: $(cat identify.txt)"
meterctl --port "$port" download --sheet > download.txt 2> download.err || fail "meterctl download --sheet: $(cat download.err)"
[ "$(wc -l < download.txt)" -eq 12 ] || fail "meterctl download printed $(wc -l < download.txt) lines, not 12"
# Column A holds each measurement's date and time, in the order downloaded.
/usr/bin/python3 "$repository/scripts/office_spreadsheet.py" column "$office_port" 12 > column.txt
cut -d, -f1 download.txt | diff - column.txt > /dev/null || fail "the spreadsheet's column A differs from the download"
kill "$emulator_pid"
emulator_pid=

echo "meterctl report, plot and export of the user's backup, with no display"
(unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
  meterctl report "$backup" --output report.pdf --title "Installed check" > report.out 2> report.err \
    || fail "meterctl report failed: $(cat report.err)"
  meterctl plot "$backup" --output trend.png > plot.out 2> plot.err || fail "meterctl plot failed: $(cat plot.err)"
  meterctl export "$backup" --output workbook.xlsx --limits 1e4.. > export.out 2> export.err \
    || fail "meterctl export failed: $(cat export.err)")
unzip -p workbook.xlsx xl/worksheets/sheet1.xml | grep -q "<t>within</t>" \
  || fail "meterctl export wrote no workbook with the verdicts: $(file workbook.xlsx)"
pdftotext report.pdf report.txt
grep -q "Installed check" report.txt || fail "the report lacks its title"
grep -q "2026-12-01 10:15:00" report.txt || fail "the report lacks the backup's measurement"
file trend.png | grep -q "PNG image data" || fail "meterctl plot wrote no PNG: $(file trend.png)"

echo "tesmar-connect, started offscreen"
QT_QPA_PLATFORM=offscreen tesmar-connect --verbose > window.out 2> window.err &
window_pid=$!
sleep 3
kill -TERM "$window_pid"
wait "$window_pid" || fail "tesmar-connect did not end with status 0 on SIGTERM: $(cat window.err)"
grep -q "Firmware images are looked for in /usr/share/tesmar-connect/firmware (installed)" window.err \
  || fail "tesmar-connect looked for firmware elsewhere: $(cat window.err)"
grep -q "The Calc plugin is looked for in /usr/lib/tesmar-connect (installed)" window.err \
  || fail "tesmar-connect looked for its plugin elsewhere: $(cat window.err)"

echo "Removing the packages"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get purge -y -q tesmar-connect tesmar-connect-calc > apt.log \
  || { cat apt.log; fail "apt-get remove failed"; }
[ ! -e /usr/bin/tesmar-connect ] || fail "tesmar-connect is still there after its removal"
[ "$(sha256sum "$backup")" = "$backup_sum" ] || fail "the user's backup changed"
echo "The installed packages passed: menu entry, AppStream data, manual page, meterctl with the emulated meter and the Calc export, meterctl's report, plot and workbook, the window's folders; the user's backup untouched."
