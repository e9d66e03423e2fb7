#!/usr/bin/env bash
# Tries the Windows programs under Wine against the Linux emulated meter on a pseudo-terminal,
# reached as COM5 through a link in the prefix's dosdevices/:
# - meterctl.exe identify, download, clock get, clock set and upgrade must print what the Linux
#   meterctl prints against a second emulated meter started with the same switches, byte for byte
#   but for the line ends (CR LF there, LF here) and what depends on the moment the command runs
#   (the clocks' times, and which progress values the upgrade shows);
# - the window (demo/tesmar-connect-on-port.exe --port COM5), driven by key presses as an operator
#   would, downloads the meter's measurements, streams more, keeps them all in its backup file
#   with CR LF, and ends on Alt+F4 with status 9 and no icon file left behind;
# - with the meter ended while the window streams, the window still ends on Alt+F4 with status 9
#   and its backup file keeps what it held.
# Runs in the Wine prefix and on the X display its caller set up (WINEPREFIX, DISPLAY; see
# scripts/test_windows.sh). The emulated meter and the Linux meterctl come from the Linux build in
# LINUX_BUILD_DIR (default build-ci). SCREENSHOT=FILE.png also keeps a picture of the window with
# its rows.
set -euo pipefail
cd "$(dirname "$0")/.."
repository=$PWD
# A folder named relative to the repository, or by its full path.
full_path() { if [[ $1 = /* ]]; then echo "$1"; else echo "$repository/$1"; fi; }
build_dir=$(full_path "${BUILD_DIR:-build-windows}")
linux_build_dir=$(full_path "${LINUX_BUILD_DIR:-build-ci}")
emulator=$linux_build_dir/demo/tesmar-emulated-meter
linux_meterctl=$linux_build_dir/tools/meterctl
wine_run=$build_dir/wine_run.sh
windows_meterctl=$build_dir/tools/meterctl.exe
windows_window=$build_dir/demo/tesmar-connect-on-port.exe

fail() {
  echo "Windows programs against the emulated meter: $*" >&2
  exit 1
}

[ -x "$emulator" ] && [ -x "$linux_meterctl" ] \
  || fail "no Linux emulated meter and meterctl in $linux_build_dir: build it first (BUILD_DIR=${LINUX_BUILD_DIR:-build-ci} bash scripts/build.sh)"
[ -x "$wine_run" ] && [ -f "$windows_meterctl" ] && [ -f "$windows_window" ] \
  || fail "no Windows build in $build_dir: build it first (bash scripts/build_windows.sh)"
[ -n "${WINEPREFIX:-}" ] && [ -f "$WINEPREFIX/system.reg" ] || fail "WINEPREFIX names no Wine prefix: run this from scripts/test_windows.sh"
[ -n "${DISPLAY:-}" ] || fail "no X display: run this from scripts/test_windows.sh"
for tool in xdotool openbox; do
  command -v "$tool" > /dev/null || fail "$tool is missing: bash scripts/install_dependencies.sh windows"
done

# Every meter starts alike: the same stored measurements, the clock at the same time.
METER_CLOCK="2026-06-01 10:00:00"
STORED=12
METER_SWITCHES=(--measurements "$STORED" --unpaced --clock "$METER_CLOCK")
# The most seconds a clock reading may be off what was expected: the command's own run, the
# meter's and the computer's clocks ticking on different edges.
CLOCK_SLACK=2
# The streamed measurements the window must have taken before it is ended.
STREAMED=2
WAIT_SECONDS=60
com5=$WINEPREFIX/dosdevices/com5

scratch=$(mktemp -d)
meter_pids=()
window_manager_pid=
window_pid=
finish() {
  [ -z "$window_pid" ] || kill "$window_pid" 2> /dev/null || true
  for pid in "${meter_pids[@]}"; do
    kill "$pid" 2> /dev/null || true
  done
  [ -z "$window_manager_pid" ] || kill "$window_manager_pid" 2> /dev/null || true
  rm -f "$com5"
  rm -rf "$scratch"
}
trap finish EXIT

# start_meter NAME: starts an emulated meter with its own firmware folder (NAME/firmware, where
# meterctl run in NAME finds the image) and sets meter_pid, meter_port and meter_started (seconds
# since 1970).
start_meter() {
  mkdir -p "$scratch/$1"
  meter_started=$(date +%s)
  "$emulator" "${METER_SWITCHES[@]}" --firmware-folder "$scratch/$1/firmware" > "$scratch/$1.meter.out" 2> "$scratch/$1.meter.err" &
  meter_pid=$!
  meter_pids+=("$meter_pid")
  for _ in $(seq 50); do
    [ -s "$scratch/$1.meter.out" ] && break
    sleep 0.1
  done
  meter_port=$(head -n 1 "$scratch/$1.meter.out")
  [ -n "$meter_port" ] || fail "the emulated meter printed no port: $(cat "$scratch/$1.meter.err")"
}

# run_meterctl SIDE NAME COMMAND...: runs the Linux (SIDE linux) or Windows meterctl in the folder
# SIDE; its output goes to SIDE/NAME.out and .err, its status to SIDE/NAME.status.
run_meterctl() {
  local side=$1 name=$2
  shift 2
  local status=0
  if [ "$side" = linux ]; then
    (cd "$scratch/linux" && "$linux_meterctl" --port "$linux_port" "$@") > "$scratch/linux/$name.out" 2> "$scratch/linux/$name.err" || status=$?
  else
    (cd "$scratch/windows" && "$wine_run" "$windows_meterctl" --port COM5 "$@") > "$scratch/windows/$name.out" 2> "$scratch/windows/$name.err" || status=$?
    wine_lines_to_lf "$scratch/windows/$name.out"
    drop_wine_notes "$scratch/windows/$name.err"
    wine_lines_to_lf "$scratch/windows/$name.err"
  fi
  echo "$status" > "$scratch/$side/$name.status"
}

# Every line of a Windows program's text ends in CR LF; what is left once they are LF is compared.
wine_lines_to_lf() {
  if grep -q -v $'\r$' "$1"; then
    fail "$(basename "$1") of meterctl.exe has a line not ended by CR LF: $(grep -v $'\r$' "$1" | head -n 1)"
  fi
  sed -i 's/\r$//' "$1"
}

# Wine's own notes on its standard error (a missing 32-bit Wine, its stubs) are not the program's.
drop_wine_notes() {
  sed -i -e '/^[0-9a-f]\{4\}:fixme:/d' -e '/wine32 is missing/,/apt-get install wine32/d' "$1"
}

# compare NAME WHAT: the two meterctls' output and status for NAME must be the same.
compare() {
  local name=$1 what=$2
  for part in out err status; do
    cmp -s "$scratch/linux/$name.$part" "$scratch/windows/$name.$part" \
      || fail "$what: meterctl.exe's $part differs from the Linux meterctl's:
$(diff "$scratch/linux/$name.$part" "$scratch/windows/$name.$part" | head -n 20)"
  done
}

expect_status() {
  local side=$1 name=$2 wanted=$3
  [ "$(cat "$scratch/$side/$name.status")" = "$wanted" ] \
    || fail "$side meterctl $name ended with status $(cat "$scratch/$side/$name.status"), not $wanted: $(cat "$scratch/$side/$name.err")"
}

# check_time SIDE NAME EXPECTED: NAME printed one time, within CLOCK_SLACK of EXPECTED (seconds).
check_time() {
  local side=$1 name=$2 expected=$3
  local printed
  printed=$(cat "$scratch/$side/$name.out")
  [[ $printed =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] \
    || fail "$side meterctl $name printed '$printed', not one YYYY-MM-DD HH:MM:SS"
  local off=$(($(date -d "$printed" +%s) - expected))
  [ "${off#-}" -le "$CLOCK_SLACK" ] || fail "$side meterctl $name printed $printed, $off s off the time expected"
}

# The upgrade's progress shows the values reached when it looks, so which ones appear depends on
# the moment; every line but its question, answered yes by --yes, is a value, and the last one is 100.
check_progress() {
  local file=$scratch/$1/upgrade.err
  grep -q -E '^Firmware Upgrade: Upgrade the KLD-540C from .* yes$' "$file" \
    || fail "$1 meterctl upgrade --yes did not say what it upgrades: $(cat "$file")"
  if grep -v -E '^Firmware Upgrade: ' "$file" | grep -q -v -E '^upgrade: [0-9]{1,3}%$'; then
    fail "$1 meterctl upgrade wrote more than its question and its progress: $(cat "$file")"
  fi
  [ "$(tail -n 1 "$file")" = "upgrade: 100%" ] || fail "$1 meterctl upgrade did not end at 100%: $(cat "$file")"
}

check_meterctl() {
  echo "meterctl.exe and the Linux meterctl against emulated meters started alike"
  start_meter linux
  linux_port=$meter_port
  local -A started_at=([linux]=$meter_started)
  start_meter windows
  started_at[windows]=$meter_started
  ln -sf "$meter_port" "$com5"

  for side in linux windows; do
    run_meterctl "$side" identify identify
    run_meterctl "$side" download download
    run_meterctl "$side" clock-get clock get
    run_meterctl "$side" clock-set clock set
    date +%s > "$scratch/$side/clock-set.when"
    run_meterctl "$side" upgrade upgrade --yes
    run_meterctl "$side" identify-upgraded identify
  done
  for name in identify download clock-get clock-set upgrade identify-upgraded; do
    expect_status linux "$name" 0
  done
  compare identify "identify"
  compare download "download"
  [ "$(wc -l < "$scratch/linux/download.out")" -eq "$STORED" ] || fail "download printed not $STORED lines: $(cat "$scratch/linux/download.out")"
  # The meter's clock runs on from its start; the set clock is this computer's time.
  for side in linux windows; do
    check_time "$side" clock-get \
      $(($(date -d "$METER_CLOCK" +%s) + $(stat -c %Y "$scratch/$side/clock-get.out") - started_at[$side]))
    check_time "$side" clock-set "$(cat "$scratch/$side/clock-set.when")"
    for name in clock-get clock-set; do
      expect_status "$side" "$name" 0
      [ ! -s "$scratch/$side/$name.err" ] || fail "$side meterctl $name complained: $(cat "$scratch/$side/$name.err")"
    done
    check_progress "$side"
  done
  for part in out status; do
    cmp -s "$scratch/linux/upgrade.$part" "$scratch/windows/upgrade.$part" \
      || fail "upgrade: meterctl.exe's $part differs: $(diff "$scratch/linux/upgrade.$part" "$scratch/windows/upgrade.$part")"
  done
  compare identify-upgraded "identify after the upgrade"
  grep -q "^Version: $(sed -n 's/^KLD-540C //p' "$scratch/linux/upgrade.out")$" "$scratch/linux/identify-upgraded.out" \
    || fail "after the upgrade the meter reports: $(cat "$scratch/linux/identify-upgraded.out")"
  ! cmp -s "$scratch/linux/identify.out" "$scratch/linux/identify-upgraded.out" \
    || fail "the upgrade did not change the version the meter reports: $(cat "$scratch/linux/identify-upgraded.out")"

  # No meter on the port: both say so and end with status 1.
  rm -f "$com5"
  linux_port=$scratch/no-such-port
  for side in linux windows; do
    run_meterctl "$side" no-meter identify
    expect_status "$side" no-meter 1
    [ -s "$scratch/$side/no-meter.err" ] || fail "$side meterctl identify with no meter said nothing"
  done
  echo "  identify, download, clock get, clock set, upgrade and identify with no meter: the same output and status"
}

WINDOW_TITLE="Tesmar Connect 2.0"
MEASUREMENT_LINE='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2},'

# wait_for WHAT COMMAND...: runs COMMAND every 0.2 s until it succeeds, WAIT_SECONDS at most.
wait_for() {
  local what=$1
  shift
  local tries=$((WAIT_SECONDS * 5))
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "$what within $WAIT_SECONDS s"
    sleep 0.2
  done
}

seconds_since() { awk -v from="$1" -v to="$(date +%s.%N)" 'BEGIN { printf "%.1f", to - from }'; }

# The window manager has taken over the display: the focus a key press needs comes from it, and
# a window shown before it was ready lost its first key presses.
window_manager_ready() { xdotool get_desktop > /dev/null 2>&1; }

find_window() {
  window_id=$(xdotool search --onlyvisible --name "^$WINDOW_TITLE\$" 2> /dev/null | head -n 1)
  [ -n "$window_id" ]
}

printed_backup_name() { grep -q '^backup-file ' "$1"; }

appended() { tail -c +$((backup_offset + 1)) "$backup"; }

backup_holds() { [ -f "$backup" ] && [ "$(appended | grep -c -E "$MEASUREMENT_LINE")" -ge "$1" ]; }

icon_files() { find "$WINEPREFIX/drive_c/users" -path '*/Temp/*' -name '*.ico' | sort; }

# The window manager marks the window active before Wine has moved the X focus onto it, and a key
# pressed in between reached no window.
has_focus() { [ "$(xdotool getwindowfocus 2> /dev/null)" = "$window_id" ]; }

# press KEYS...: key presses into the window, given the keyboard focus first as a click would.
press() {
  xdotool windowactivate --sync "$window_id"
  wait_for "the window did not take the keyboard focus" has_focus
  xdotool key --clearmodifiers "$@"
}

# start_window NAME: an emulated meter named NAME on COM5 and the window on it; sets window_pid,
# window_id, backup and backup_offset.
start_window() {
  start_meter "$1"
  ln -sf "$meter_port" "$com5"
  icons_before=$(icon_files)
  local launched
  launched=$(date +%s.%N)
  "$wine_run" "$windows_window" --port COM5 > "$scratch/$1.window.out" 2> "$scratch/$1.window.err" &
  window_pid=$!
  wait_for "the window did not appear" find_window
  echo "  the window appeared $(seconds_since "$launched") s after its start"

  wait_for "the window named no backup file" printed_backup_name "$scratch/$1.window.out"
  local named
  named=$(sed -n 's/^backup-file //p' "$scratch/$1.window.out" | tr -d '\r')
  [[ $named =~ ^'c:\Tesmar\KLD-540C\Backup '[0-9]{4}-[0-9]{2}-[0-9]{2}'.csv'$ ]] || fail "the window's backup file is $named"
  backup="$WINEPREFIX/drive_c/Tesmar/KLD-540C/${named##*\\}"
  # Only what this run appends is looked at: a prefix tried by hand may hold a backup of today.
  backup_offset=0
  [ ! -f "$backup" ] || backup_offset=$(stat -c %s "$backup")
}

window_running() { kill -0 "$window_pid" 2> /dev/null; }
window_ended() { ! window_running; }

# Alt+F4 must end the window, which answers it at once, with status 9 and its icon file removed.
end_window() {
  press alt+F4
  wait_for "the window did not end on Alt+F4" window_ended
  local status=0
  wait "$window_pid" || status=$?
  window_pid=
  [ "$status" -eq 9 ] || fail "the window ended on Alt+F4 with status $status, not 9"
  [ "$(icon_files)" = "$icons_before" ] || fail "the window left its icon file: $(icon_files)"
}

check_window() {
  echo "The window under Wine against the emulated meter on COM5, driven by key presses"
  openbox > "$scratch/openbox.log" 2>&1 &
  window_manager_pid=$!
  wait_for "openbox did not take over the display" window_manager_ready
  start_window window
  # The keyboard focus starts on "Auto Connect"; "Acquire All Data" is next.
  press Tab space
  wait_for "\"Acquire All Data\" brought no $STORED measurements into $backup" backup_holds "$STORED"
  press shift+Tab space
  wait_for "\"Auto Connect\" streamed no $STREAMED measurements into $backup" backup_holds $((STORED + STREAMED))
  [ -z "${SCREENSHOT:-}" ] || import -window "$window_id" "$SCREENSHOT"
  end_window
  check_backup
  echo "  connected, downloaded $STORED measurements, streamed more, kept them all in its backup file, ended with status 9"
}

# The meter gone while "Auto Connect" streams: the window goes on answering, and what it had is kept.
check_meter_pulled() {
  echo "The window under Wine with the emulated meter ended while it streams"
  start_window pulled
  press space
  wait_for "\"Auto Connect\" streamed nothing into $backup" backup_holds 1
  appended > "$scratch/before-pull.csv"
  kill "$meter_pid"
  # A few of the monitor's ticks on the port with nothing behind it.
  sleep 3
  window_running || fail "the window ended when the meter went"
  end_window
  appended | head -c "$(stat -c %s "$scratch/before-pull.csv")" | cmp -s - "$scratch/before-pull.csv" \
    || fail "the backup file lost what it held when the meter went"
  echo "  the window still ended on Alt+F4 with status 9, and the backup file kept what it held"
}

# The backup holds, in order, every measurement the meter took up to its last line: the stored
# ones, as the Linux meterctl downloaded them from a meter started alike, then the streamed ones,
# which the meter keeps too. The download comes after the window has closed the port.
check_backup() {
  appended > "$scratch/backup.csv"
  if grep -q -v $'\r$' "$scratch/backup.csv"; then
    fail "a line of the backup file is not ended by CR LF: $(grep -v $'\r$' "$scratch/backup.csv" | head -n 1)"
  fi
  tr -d '\r' < "$scratch/backup.csv" | grep -E "$MEASUREMENT_LINE" > "$scratch/backup-measurements.txt"
  (cd "$scratch/window" && "$linux_meterctl" --port "$meter_port" download) > "$scratch/window/held.txt" \
    || fail "the Linux meterctl could not download the window's meter afterwards"
  head -n "$STORED" "$scratch/backup-measurements.txt" | cmp -s - "$scratch/linux/download.out" \
    || fail "the window's download differs from the Linux meterctl's:
$(head -n "$STORED" "$scratch/backup-measurements.txt" | diff "$scratch/linux/download.out" - | head -n 20)"
  head -n "$(wc -l < "$scratch/backup-measurements.txt")" "$scratch/window/held.txt" | cmp -s - "$scratch/backup-measurements.txt" \
    || fail "the backup file is not what the meter holds:
$(diff "$scratch/window/held.txt" "$scratch/backup-measurements.txt" | head -n 20)"
}

started=$(date +%s.%N)
check_meterctl
check_window
check_meter_pulled
echo "The Windows programs passed against the emulated meter in $(seconds_since "$started") s."
