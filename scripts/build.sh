#!/usr/bin/env bash
# Installs what is missing, configures once and builds clickchain and its tests.
# Usage: scripts/build.sh [--target NAME] [extra cmake configure options,
#        e.g. -DCLICKCHAIN_WERROR=OFF]
# --target builds that one target (and what it needs) instead of everything.
# Extra options re-run the configure step so they reach the existing cache.
# With CLICKCHAIN_SANITIZE set, builds an ASan/UBSan copy in build-asan instead,
# so the ordinary build directory keeps its cache and objects.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

target=()
if [[ ${1:-} == --target ]]; then
  target=(--target "$2")
  shift 2
fi

scripts/setup.sh

build_dir=build
configure=(cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [[ -n ${CLICKCHAIN_SANITIZE:-} ]]; then
  build_dir=build-asan
  configure=(cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-omit-frame-pointer"
    # Line tables are all a sanitizer's report needs; full debug info made
    # this build five times slower to compile than the plain one.
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
    # The bench tools are built and checked by the plain build.
    -DCLICKCHAIN_BENCH_TOOLS=OFF)
fi

# A configure that failed halfway leaves a cache but no build files, so look
# for what the generator writes last.
if [[ ! -f $build_dir/Makefile && ! -f $build_dir/build.ninja ]] || (($# > 0)); then
  "${configure[@]}" "$@"
fi
cmake --build "$build_dir" -j"$(nproc)" "${target[@]}"
