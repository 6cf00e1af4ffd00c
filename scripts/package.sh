#!/usr/bin/env bash
# Builds the Debian package: the program alone, Release, installed under /usr,
# compiled with the flags Debian builds its own packages with, then packed by
# cpack -G DEB. Prints the .deb's path on its last line.
# Usage: scripts/package.sh [BUILD_DIR [extra cmake configure options]]
#        (default build-package; options, e.g. -DCLICKCHAIN_WERROR=ON, re-run
#        the configure step so they reach an existing cache)
set -euo pipefail
build_dir=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../build-package}")
(($# > 0)) && shift
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/setup.sh

if [[ ! -f $build_dir/Makefile && ! -f $build_dir/build.ninja ]] || (($# > 0)); then
  # dpkg-buildflags: fortify, stack protector, format checks, read-only
  # relocations bound at start-up. CMake reads no CPPFLAGS, so they join the
  # compiler's flags. Without -g: the binary is shipped stripped anyway.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
  CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr -DCLICKCHAIN_TESTS=OFF "$@" >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)" >/dev/null
rm -f "$build_dir"/clickchain_*.deb  # one of an older version would be listed too
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/clickchain_*.deb
