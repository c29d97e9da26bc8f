#!/usr/bin/env bash
# The manual page, checked as lintian checks one: man formats it without a
# word on the standard error, its NAME section makes a whatis entry, and its
# title line names the version being built.
#   manpage.sh PAGE VERSION
# Exits 77 (skipped) when man-db is not installed.
set -euo pipefail
page=${1:?page} version=${2:?version}

for tool in man lexgrog; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP   : $tool is not installed (scripts/setup.sh installs man-db)"
        exit 77
    fi
done
fail() { echo "FAIL: $*" >&2; exit 1; }

said=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) || fail "man cannot format $page: $said"
[ -z "$said" ] || fail "man's warnings on $page:"$'\n'"$said"

whatis=$(lexgrog "$page") || fail "no whatis entry in $page: $whatis"
[[ $whatis == *": \"Vantrel - "* ]] || fail "the whatis entry does not name Vantrel: $whatis"

grep -q "^\.TH VANTREL 1 [^ ]* \"Vantrel $version\"" "$page" ||
    fail "the title line of $page does not name version $version: $(grep '^\.TH' "$page")"
echo "PASS: $page"
