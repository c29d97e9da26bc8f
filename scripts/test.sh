#!/usr/bin/env bash
# Set-up and build (scripts/setup.sh), then the whole CTest suite, headless.
# Widget tests use Qt's offscreen platform; tests that need a real X server
# start their own Xvfb (tests/run-under-xvfb.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 300
