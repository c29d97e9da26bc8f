#!/usr/bin/env bash
# Pictures of the real strip for the README and the AppStream metadata: the
# compact strip and the expanded one, shot from the program itself under an
# Xvfb of their own, with a home folder, settings and fonts of their own, so
# they do not depend on who makes them.
#
#   bash scripts/screenshots.sh [--build DIR | --program PATH] [OUTDIR]
#
# --build DIR (default build): that build, installed into a temporary prefix.
# --program PATH: an installed Vantrel, such as /usr/bin/Vantrel.
# OUTDIR (default docs/screenshots) gets strip-compact.png and
# strip-expanded.png. The test tst_screenshots compares the committed
# pictures with what this makes: after a change of the strip's look, run
# this and commit the new pictures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build=$root/build
program=
out=$root/docs/screenshots
while (($#)); do
  case $1 in
    --build) build=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    -h | --help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "screenshots.sh: unknown option $1" >&2; exit 2 ;;
    *) out=$1; shift ;;
  esac
done

for tool in Xvfb xdotool xwininfo xwd python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "screenshots.sh: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/screenshots.XXXXXX")
trap 'rm -rf "$work"' EXIT

beside=()
if [ -z "$program" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "screenshots.sh: no build in $build (bash scripts/run.sh makes one)" >&2
    exit 1
  fi
  "${CMAKE:-cmake}" --install "$build" --prefix "$work/prefix" >"$work/install.log" ||
    { cat "$work/install.log" >&2; exit 1; }
  program=$work/prefix/bin/Vantrel
  # A program that keeps its settings beside itself finds the same ones there.
  beside=("$work/prefix/bin/Vantrel.ini")
fi
if [ ! -x "$program" ]; then
  echo "screenshots.sh: $program is not a program" >&2
  exit 1
fi

mkdir -p "$out"
"$root/tests/run-under-xvfb.sh" python3 "$root/scripts/screenshots.py" \
  "$program" "$out" "${beside[@]}"
echo "screenshots.sh: $out/strip-compact.png, $out/strip-expanded.png"
