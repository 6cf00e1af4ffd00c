#!/usr/bin/env bash
# Builds clickchain.exe for 64-bit Windows here, with Debian's mingw-w64
# cross compiler over a static Qt built once into the cache
# (scripts/windows/build_qt.sh): one file that needs nothing beside it.
#
#   scripts/windows.sh          prints the path of clickchain.exe last
#   CLICKCHAIN_CACHE=DIR        where the static Qt lives (default ~/.cache/clickchain)
#   CLICKCHAIN_WINDOWS_BUILD=DIR   the build directory (default build-windows)
#   Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The cross compiler, Ninja, and Debian's Qt 6.4.2 host tools (moc, rcc, uic),
# which the Windows Qt is built against.
scripts/setup.sh

qt=$(scripts/windows/build_qt.sh)
build_dir=${CLICKCHAIN_WINDOWS_BUILD:-build-windows}
if [[ ! -f $build_dir/build.ninja ]] || (($# > 0)); then
  # Qt's own toolchain file sets the Qt it belongs to up for a cross build and
  # loads ours (the compiler and the target's root) underneath it.
  cmake -S . -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/scripts/windows/mingw-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCLICKCHAIN_TESTS=OFF -DCLICKCHAIN_BENCH_TOOLS=OFF "$@" >&2
fi
cmake --build "$build_dir" --target clickchain >&2
exe=$(cd "$build_dir" && pwd)/clickchain.exe
x86_64-w64-mingw32-strip "$exe"
echo "clickchain.exe: $exe ($(du -h "$exe" | cut -f1))" >&2
echo "$exe"
