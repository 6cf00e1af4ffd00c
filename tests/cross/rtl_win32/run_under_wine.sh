#!/bin/sh
# Builds rtl and its tests for Windows (this folder's CMakeLists.txt, with
# the compiler and the static Qt that scripts/windows.sh uses) and runs them
# under Wine. Says what is missing and exits 77 (skipped) without the cross
# compiler, Wine, GoogleTest's sources or the static Qt.
#
#   run_under_wine.sh SOURCE_DIR BUILD_DIR WERROR(0|1)
set -eu
source_dir=$1
build_dir=$2
werror=$3
name=rtl_win32_under_wine

skip() {
  echo "$name skipped: $*"
  exit 77
}
# The compiler scripts/windows/mingw-toolchain.cmake names: the static Qt
# was built with its POSIX threads.
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null || skip "$compiler not found; scripts/setup.sh installs g++-mingw-w64-x86-64"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || skip "$wine not found; scripts/setup.sh installs wine64"
googletest=/usr/src/googletest
[ -f "$googletest/googletest/CMakeLists.txt" ] || skip "no GoogleTest sources in $googletest; scripts/setup.sh installs googletest"
# Where scripts/windows/build_qt.sh keeps it. Building it takes about an
# hour, which a test does not start on its own.
qt=${CLICKCHAIN_CACHE:-$HOME/.cache/clickchain}/qt-6.4.2-mingw-static
[ -f "$qt/.complete" ] || skip "no static Qt for Windows in $qt; scripts/windows.sh builds it once"

warnings="-Wall;-Wextra"
[ "$werror" = 1 ] && warnings="$warnings;-Werror"
cmake -S "$source_dir/tests/cross/rtl_win32" -B "$build_dir" \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$source_dir/scripts/windows/mingw-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCLICKCHAIN_SOURCE_DIR="$source_dir" \
  -DCLICKCHAIN_GOOGLETEST_DIR="$googletest" -DCLICKCHAIN_WARNING_FLAGS="$warnings" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

# A prefix of the test's own, made fresh (about 7 s) so that no state of an
# earlier run or of the developer's Wine counts; its wineserver goes with it.
prefix=$(mktemp -d "${TMPDIR:-/tmp}/clickchain-wine.XXXXXX")
cleanup() {
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
# A console program needs no display, and must not reach the developer's
# desktop; the Mono and Gecko installers stay out of the new prefix.
env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX="$prefix" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" "$build_dir/rtl_win32_tests.exe"
