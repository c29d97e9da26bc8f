#!/usr/bin/env bash
# Runs one test under an Xvfb server of its own.
set -euo pipefail
# In a sanitizer build: system libraries of the X11 platform (libdbus) have no
# frame pointers, and only the slow unwinder shows their frames, which the
# leak suppressions (scripts/lsan.supp) name. No effect in other builds.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
