#!/usr/bin/env bash
# scripts/run.sh must build the program alone: a user who only wants to run
# it should not wait for every test binary. A copy of scripts/ runs with a
# stand-in cmake that records what it is asked to build and "builds" a
# program that only says it started, and a stand-in xdpyinfo that finds a
# display, so nothing is compiled and no X server is needed.
# Usage: run_builds_program_only.sh SOURCE_DIR
set -euo pipefail
source_dir=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/run-sh-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$source_dir/scripts" "$work/scripts"
# The packages are the build's business, not this test's.
printf '#!/bin/sh\nexit 0\n' >"$work/scripts/setup.sh"

mkdir "$work/bin"
cat >"$work/bin/cmake" <<'SHIM'
#!/usr/bin/env bash
echo "$*" >>"$CMAKE_CALLS"
if [[ $1 == --build ]]; then
  printf '#!/bin/sh\necho "program started with: $*"\n' >"$2/clickchain"
  chmod +x "$2/clickchain"
fi
SHIM
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xdpyinfo"
chmod +x "$work/bin/cmake" "$work/bin/xdpyinfo"
mkdir "$work/build"

export CMAKE_CALLS=$work/cmake-calls
output=$(env -u CLICKCHAIN_RUN_BINARY -u CLICKCHAIN_SANITIZE -u XDG_SESSION_TYPE \
  PATH="$work/bin:$PATH" DISPLAY=:fake "$work/scripts/run.sh" --an-argument)
echo "cmake calls:"
cat "$CMAKE_CALLS"

failed=0
builds=$(grep -c -- '^--build ' "$CMAKE_CALLS" || true)
if ((builds == 0)); then
  echo "FAILED: run.sh built nothing"
  failed=1
fi
if grep -- '^--build ' "$CMAKE_CALLS" | grep -qv -- '--target clickchain\b'; then
  echo "FAILED: run.sh built more than the program (a --build without --target clickchain)"
  failed=1
fi
if [[ $output != "program started with: --an-argument" ]]; then
  echo "FAILED: run.sh did not start the program it built with its arguments: '$output'"
  failed=1
fi
exit "$failed"
