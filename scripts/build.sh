#!/usr/bin/env bash
# Installs what is missing, configures once and builds clickchain and its tests.
# Usage: scripts/build.sh [--target NAME] [extra cmake configure options,
#        e.g. -DCLICKCHAIN_WERROR=ON]
# --target builds that one target (and what it needs) instead of everything.
# Extra options re-run the configure step so they reach the existing cache.
# The ordinary build in build/ is a Release build, as a user's or a
# packager's is: the suites test the code that ships, and the warnings that
# only -O3 brings up show in every build of it. With CLICKCHAIN_SANITIZE
# set, builds an ASan/UBSan copy in build-asan instead, so the ordinary
# build directory keeps its cache and objects.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

target=()
if [[ ${1:-} == --target ]]; then
  target=(--target "$2")
  shift 2
fi

scripts/setup.sh

build_dir=build
build_type=Release
configure=(cmake -S . -B "$build_dir" "-DCMAKE_BUILD_TYPE=$build_type")
if [[ -n ${CLICKCHAIN_SANITIZE:-} ]]; then
  build_dir=build-asan
  build_type=RelWithDebInfo
  configure=(cmake -S . -B "$build_dir" "-DCMAKE_BUILD_TYPE=$build_type"
    "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-omit-frame-pointer"
    # Line tables are all a sanitizer's report needs; full debug info made
    # this build five times slower to compile than the plain one.
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
    # The bench tools are built and checked by the plain build.
    -DCLICKCHAIN_BENCH_TOOLS=OFF)
fi

# A configure that failed halfway leaves a cache but no build files, so look
# for what the generator writes last. A directory configured with another
# build type (by an older checkout) is configured again.
if [[ ! -f $build_dir/Makefile && ! -f $build_dir/build.ninja ]] || (($# > 0)) ||
  ! grep -qx "CMAKE_BUILD_TYPE:STRING=$build_type" "$build_dir/CMakeCache.txt" 2>/dev/null; then
  "${configure[@]}" "$@"
fi
cmake --build "$build_dir" -j"$(nproc)" "${target[@]}"
