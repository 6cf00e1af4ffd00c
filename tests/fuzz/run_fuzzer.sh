#!/usr/bin/env bash
# Runs a libFuzzer binary for a short while from the seed corpus, keeping
# what it finds in a fresh work directory (never in the source tree).
# Usage: run_fuzzer.sh FUZZER SEED_DIR WORK_DIR SECONDS
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
# New inputs go to the first corpus directory; the seeds are only read.
exec "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds"
