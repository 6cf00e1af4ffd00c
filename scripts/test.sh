#!/usr/bin/env bash
# Builds clickchain with its tests and runs every suite (unit, offscreen GUI,
# e2e on private Xvfb servers). Extra arguments go to ctest, e.g. -R unit.
# CLICKCHAIN_SANITIZE=1 runs the same suites on the ASan/UBSan build.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir=build  # the same choice as build.sh makes
if [[ -n ${CLICKCHAIN_SANITIZE:-} ]]; then
  build_dir=build-asan
  # Without halt_on_error UBSan only prints, and the test still passes.
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  # Only leaks inside third-party libraries are listed there; ours still fail.
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
fi

# A build directory configured for the program alone gets its tests back.
# Warnings are errors wherever the suites run, here and in CI; a user's or
# a packager's build leaves them warnings (another compiler may warn where
# this one does not).
options=()
for setting in CLICKCHAIN_TESTS:BOOL=ON CLICKCHAIN_WERROR:BOOL=ON; do
  grep -qx "$setting" "$build_dir/CMakeCache.txt" 2>/dev/null || options+=("-D$setting")
done
scripts/build.sh "${options[@]}"

# The e2e harness brings its own X servers; without DISPLAY no test can
# click on the developer's desktop, and a local run matches CI, which has none.
unset DISPLAY WAYLAND_DISPLAY

# --no-tests=error: a suite that registered nothing must not pass as green.
# --timeout is only the default; a test that needs longer sets TIMEOUT itself.
exec ctest --test-dir "$build_dir" --output-on-failure -j2 \
  --no-tests=error --timeout 300 "$@"
