#!/usr/bin/env bash
# Runs one test under an Xvfb server of its own. Xvfb picks a free display
# itself and names it once it accepts clients (-displayfd), so tests started
# at the same moment never race for one display as "xvfb-run -a" does.
set -euo pipefail
# In a sanitizer build: system libraries of the X11 platform (libdbus) have no
# frame pointers, and only the slow unwinder shows their frames, which the
# leak suppressions (scripts/lsan.supp) name. No effect in other builds.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

work=$(mktemp -d "${TMPDIR:-/tmp}/xvfb.XXXXXX")
xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

mkfifo "$work/display"
# -noreset: by default the server resets whenever its last client leaves, and
# a client that connects meanwhile is refused; a script that runs one X tool
# after another would lose a connection now and then.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
# Blocks until Xvfb writes the number, or ends without one.
display=
read -r display <"$work/display" || true
if [ -z "$display" ]; then
    cat "$work/xvfb.log" >&2
    echo "run-under-xvfb.sh: Xvfb did not start" >&2
    exit 1
fi
status=0
DISPLAY=:$display "$@" || status=$?
exit "$status"
