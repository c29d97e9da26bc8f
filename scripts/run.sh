#!/usr/bin/env bash
# Set-up and build (scripts/setup.sh), then start Vantrel.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/bin/Vantrel "$@"
