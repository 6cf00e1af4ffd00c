#!/usr/bin/env bash
# scripts/test.sh (and so CI) must build with warnings as errors, the
# ordinary build as the Release build users and packagers make, whatever a
# user's own build (scripts/run.sh, warnings left as warnings) configured
# before. A copy of scripts/ runs with stand-ins for cmake and ctest that
# record what they are asked, so nothing is compiled.
# Usage: test_sh_makes_warnings_errors.sh SOURCE_DIR
set -euo pipefail
source_dir=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/test-sh-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/cmake" <<'SHIM'
#!/usr/bin/env bash
echo "$*" >>"$CMAKE_CALLS"
SHIM
printf '#!/bin/sh\nexit 0\n' >"$work/bin/ctest"
chmod +x "$work/bin/cmake" "$work/bin/ctest"
export CMAKE_CALLS=$work/cmake-calls

failed=0
# check NAME BUILD_DIR CACHE_LINES [ENVIRONMENT...]: runs test.sh in a fresh
# copy whose BUILD_DIR holds a configured build with CACHE_LINES (none: no
# build yet) and expects one configure of BUILD_DIR with warnings as errors.
check() {
  local name=$1 build_dir=$2 cache=$3
  shift 3
  local copy=$work/$name
  mkdir -p "$copy"
  cp -r "$source_dir/scripts" "$copy/scripts"
  # The packages are the build's business, not this test's.
  printf '#!/bin/sh\nexit 0\n' >"$copy/scripts/setup.sh"
  if [[ -n $cache ]]; then
    mkdir "$copy/$build_dir"
    printf '%s\n' "$cache" >"$copy/$build_dir/CMakeCache.txt"
    : >"$copy/$build_dir/Makefile"
  fi
  : >"$CMAKE_CALLS"
  env -u CLICKCHAIN_SANITIZE PATH="$work/bin:$PATH" "$@" "$copy/scripts/test.sh" >/dev/null
  local configure
  configure=$(grep -- "^-S \. -B $build_dir " "$CMAKE_CALLS" || true)
  echo "$name: ${configure:-(no configure)}"
  if [[ $configure != *-DCLICKCHAIN_WERROR:BOOL=ON* ]]; then
    echo "FAILED: $name: test.sh did not configure $build_dir with warnings as errors"
    failed=1
  fi
  if [[ -z $* && $configure != *-DCMAKE_BUILD_TYPE=Release* ]]; then
    echo "FAILED: $name: the ordinary build is not a Release build"
    failed=1
  fi
}

check fresh build ""
check after-run-sh build $'CMAKE_BUILD_TYPE:STRING=Release\nCLICKCHAIN_WERROR:BOOL=OFF'
check older-checkout build $'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo\nCLICKCHAIN_TESTS:BOOL=ON'
check sanitizer build-asan "" CLICKCHAIN_SANITIZE=1
exit "$failed"
