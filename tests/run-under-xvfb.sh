#!/usr/bin/env bash
# Runs one test under an Xvfb server of its own.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
