#!/usr/bin/env bash
# Installs, on Debian 12, what the named needs ask for and the machine lacks:
#   scripts/install_dependencies.sh [demo] [package] [windows] [test]     (none named: test)
#   demo      configure, build and run the demo's own target, nothing else
#   package   build the Debian packages and check them
#   windows   cross-build the Windows programs and tests, run them under Wine, make the installer
#   test      build and run every test, check and benchmark; the packages and Windows too, so
#             package and windows as well
# A script that has checked its needs exports them in TESMAR_NEEDS_CHECKED (separated by spaces),
# so that the scripts it runs skip the check: scripts/test.sh checks once.
set -euo pipefail

demo_packages=(
  cmake ninja-build g++
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  # The review's plot and its pictures. Qt Charts' CMake files need Qt OpenGL's, which its package
  # does not pull in.
  qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
  # The review's Excel workbooks.
  libxlsxwriter-dev
  # qt6-qpa-plugins also brings Qt's VNC platform, for a machine without a display.
  qt6-qpa-plugins fonts-dejavu-core fontconfig
  # A metric twin of Helvetica, which the window asks for.
  fonts-liberation
)

package_packages=(
  # dpkg-shlibdeps computes the packages' dependencies; lintian checks them.
  dpkg-dev fakeroot file lintian
  # meterctl's manual page from its help, and the checks of the installed desktop entry, AppStream
  # metadata and manual page.
  help2man desktop-file-utils appstream man-db
  # The UNO SDK the Calc plugin is built with (it brings the office's core, whose type library the
  # plugin's headers are generated from).
  libreoffice-dev
)

windows_packages=(
  # The Windows build: mingw-w64 with posix threads, as Qt for Windows in ../shared/windows was
  # built; its zlib for libxlsxwriter; Linux's Qt tools (moc, rcc, uic) generate the code.
  cmake ninja-build g++-mingw-w64-x86-64-posix libz-mingw-w64-dev qt6-base-dev qt6-base-dev-tools
  # GoogleTest's sources, built for Windows with the tests.
  googletest
  # Windows programs run under Wine, with a display of their own when they need one (COM's
  # apartment window), and fonts for the offscreen platform.
  wine wine64 xvfb xauth fonts-liberation2
  # The window tried under Wine: a window manager to give it the keyboard focus, key presses, and
  # its picture.
  openbox xdotool imagemagick
  # The installer.
  nsis
  # The zip.
  zip
  # Its check unzips it, and waits for the window by its title.
  unzip xdotool
)

test_packages=(
  # The start-up benchmark watches the X server through xcb, whose headers it finds with pkg-config.
  pkg-config libxcb1-dev
  # The second metric twin of Helvetica, so the window is checked with each.
  fonts-urw-base35
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  locales
  # The fuzz targets: clang with its libFuzzer and sanitizer runtimes.
  clang libclang-rt-14-dev
  # The report's tests read its text and page count back with pdftotext and pdfinfo.
  poppler-utils
  # The sources' style (scripts/check_format.sh).
  clang-format-14
  # The Calc export's tests: the office without its window, and the fonts of a default spreadsheet
  # so its column widths measure as on a desktop.
  libreoffice-calc-nogui fonts-liberation2 fonts-crosextra-carlito
  # The check of the installed packages opens the spreadsheet it exports into through UNO.
  python3-uno
  # The workbook's tests look into its sheets' XML.
  unzip
)

# The tests check that numbers keep their point under a decimal-comma locale.
test_locale=de_DE.UTF-8

needs=("$@")
[ ${#needs[@]} -gt 0 ] || needs=(test)
# test installs what the other needs do.
checked=" ${TESMAR_NEEDS_CHECKED:-} "
[[ $checked != *" test "* ]] || checked=" demo package windows test "
unchecked=false
packages=()
make_test_locale=false
for need in "${needs[@]}"; do
  [[ $checked == *" $need "* ]] || unchecked=true
  case "$need" in
    demo) packages+=("${demo_packages[@]}") ;;
    package) packages+=("${package_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    test)
      packages+=("${demo_packages[@]}" "${package_packages[@]}" "${windows_packages[@]}" "${test_packages[@]}")
      make_test_locale=true
      ;;
    *)
      echo "No need called '$need': name demo, package, windows or test (none named means test)." >&2
      exit 2
      ;;
  esac
done
$unchecked || exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# A package that two needs share is looked at once.
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if $make_test_locale && ! locale -a | grep -qix 'de_DE\.utf-\?8'; then
  echo "Making the locale ${test_locale}"
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 "$test_locale"
fi
