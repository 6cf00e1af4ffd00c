#!/usr/bin/env bash
# Takes the README's pictures: the three windows in English and in Czech,
# read from a private Xvfb while the real program runs there.
# Usage: scripts/screenshots.sh [OUTPUT_DIR]   (default docs/screenshots)
#        scripts/screenshots.sh --windows [OUTPUT_DIR]: clickchain.exe under
#        Wine (scripts/windows.sh builds it), as windows-*.png
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

windows_program=()
if [[ ${1:-} == --windows ]]; then
  shift
  windows_program=("$(scripts/windows.sh)")
fi
output=${1:-docs/screenshots}
scripts/build.sh --target clickchain_screenshots >/dev/null
mkdir -p "$output"
build/tests/e2e/clickchain_screenshots "$output" "${windows_program[@]}"
