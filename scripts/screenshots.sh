#!/usr/bin/env bash
# Takes the README's pictures: the three windows in English and in Czech,
# read from a private Xvfb while the real program runs there.
# Usage: scripts/screenshots.sh [OUTPUT_DIR]   (default docs/screenshots)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

output=${1:-docs/screenshots}
scripts/build.sh --target clickchain_screenshots >/dev/null
mkdir -p "$output"
build/tests/e2e/clickchain_screenshots "$output"
