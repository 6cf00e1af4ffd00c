#!/usr/bin/env bash
# A static Qt 6.4.2 for Windows, built once from Debian's own source with
# Debian's mingw-w64 cross compiler into the cache outside the clone, and
# reused after that. Host tools (moc, rcc, uic) are Debian's Qt 6.4.2.
#
#   scripts/windows/build_qt.sh      prints the installed prefix last
#   scripts/windows/build_qt.sh --cached   only says whether it is built (exit 1: not)
#   CLICKCHAIN_CACHE=DIR             the cache (default ~/.cache/clickchain)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${CLICKCHAIN_CACHE:-$HOME/.cache/clickchain}
version=6.4.2
prefix=$cache/qt-$version-mingw-static
source_dir=$cache/src/qtbase-everywhere-src-$version
build_dir=$cache/qt-$version-mingw-build

if [[ -f $prefix/.complete ]]; then
  echo "static Qt for Windows: $prefix (built $(cat "$prefix/.complete"))" >&2
  echo "$prefix"
  exit 0
fi
[[ ${1:-} == --cached ]] && { echo "no static Qt for Windows in $prefix" >&2; exit 1; }

if [[ ! -d $source_dir ]]; then
  mkdir -p "$cache/src"
  # Source packages need a deb-src entry; Debian's own archive serves them.
  if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
    echo "adding a deb-src entry for bookworm (/etc/apt/sources.list.d/clickchain-src.sources)" >&2
    ${SUDO:-} tee /etc/apt/sources.list.d/clickchain-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    ${SUDO:-} apt-get update -qq
  fi
  (cd "$cache/src" && apt-get source -qq --download-only "qt6-base=$version+dfsg-10")
  tar -xf "$cache/src/qt6-base_$version+dfsg.orig.tar.xz" -C "$cache/src"
fi

started=$(date +%s)
echo "building a static Qt $version for Windows in $build_dir (about an hour on two cores, minutes on more)" >&2
# Off: what the program does not use. tabletevent: Debian's source leaves
# out the Wintab headers it needs. INPUT_opengl=no: with OpenGL off the
# dynamic OpenGL loader would stay on. directwrite3: the platform plugin
# would use the DirectWrite font database that Gui builds only with
# Direct2D; GDI's serves the classic look.
cmake -S "$source_dir" -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_SHARED_LIBS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
  -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_testlib=OFF -DFEATURE_xml=OFF -DFEATURE_icu=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_directwrite3=OFF >"$cache/qt-configure.log" 2>&1 ||
  { tail -40 "$cache/qt-configure.log" >&2; exit 1; }
nice cmake --build "$build_dir" --parallel "$(nproc)"
cmake --install "$build_dir" >/dev/null
minutes=$((($(date +%s) - started + 59) / 60))
echo "$(date -u +%F) in $minutes min" >"$prefix/.complete"
echo "static Qt for Windows built in $minutes min: $prefix ($(du -sh "$prefix" | cut -f1))" >&2
echo "$prefix"
