#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time:
#   run-fuzzer.sh TARGET SECONDS SEED_DIR WORK_DIR
# Inputs the run finds go into WORK_DIR/corpus (kept between runs in the
# build folder); the seeds in the repository are only read. A crashing input
# is saved as WORK_DIR/crash-* and fails the run.
# Whatever a target writes goes into WORK_DIR/tmp (TMPDIR points there, and
# HOME to a folder in it, so settings never reach another run's or the
# user's), removed when the run ends: a target need not clean up at exit.
set -euo pipefail
target=$1 seconds=$2 seeds=$3 work=$4
mkdir -p "$work/corpus"
rm -rf "$work/tmp"
mkdir -p "$work/tmp/home"
export TMPDIR="$work/tmp" HOME="$work/tmp/home"
dirs=("$work/corpus")
if [ -d "$seeds" ]; then dirs+=("$seeds"); fi
status=0
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "${dirs[@]}" || status=$?
rm -rf "$work/tmp"
exit "$status"
