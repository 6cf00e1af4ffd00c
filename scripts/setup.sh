#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test clickchain.
# Silent when everything is already there, so build.sh can call it every time.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  qt6-base-dev
  # Qt6Gui's CMake config requires OpenGL; qt6-base-dev depends on it on
  # Debian 12, named here so the need survives a change of that dependency.
  libgl-dev
  libx11-dev libxtst-dev libxcb1-dev
  # Raw pointer events (XInput 2) and the server's clock (SYNC), which the
  # pointer read-out listens to instead of polling.
  libxi-dev libxcb-sync-dev
  # See-through windows are shaped in device pixels on Qt's own connection.
  libxcb-shape0-dev
  # libgtest-dev alone lacks GTest::gmock, which the e2e tests link.
  libgtest-dev libgmock-dev googletest
  # The e2e tests and run.sh's fallback need an X server and its tools.
  xvfb x11-xserver-utils x11-utils xauth xdotool
  # Window-manager tests run the windows under a real one; openbox is small.
  # metacity keeps a new window from taking the focus from one just focused,
  # which the start-up focus test needs to meet.
  openbox metacity
  # A pointer device that is no XTest client, for the hand-on-the-mouse
  # option's tests: Xephyr's own mouse, driven from the Xvfb it is nested in.
  xserver-xephyr
  # The accessibility test reads the program over AT-SPI as a screen reader
  # does: its own D-Bus session (dbus-run-session is in dbus-daemon), the
  # accessibility bus, and pyatspi for /usr/bin/python3.
  dbus-daemon at-spi2-core python3-pyatspi
  # Captions are laid out for fixed widths; Liberation Sans fits them.
  fonts-liberation
  # The step file's reader and the integer conversion are fuzzed with
  # libFuzzer, which needs clang.
  clang-14 libclang-rt-14-dev
  # CI cross-compiles the Win32 back end to keep it building before its Qt port.
  g++-mingw-w64-x86-64
  # cpack -G DEB finds the package's library dependencies with dpkg-shlibdeps,
  # after picking the ELF files out with file(1).
  dpkg-dev file
  # The package test checks the .deb with Debian's own checker.
  lintian
)

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "setup.sh: needs Debian's dpkg-query and apt-get (Debian 12)" >&2
  exit 1
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  # "hold ok installed" counts too.
  [[ $status == *"ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

# sudo drops the environment, and CI has no terminal to answer debconf.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null; then
    echo "setup.sh: missing packages: ${missing[*]}" >&2
    echo "setup.sh: run as root: apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo "${as_root[@]}")
fi

echo "setup.sh: installing ${missing[*]}" >&2
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
