#!/bin/bash
# Usage: loads-no-gui.sh BINARY...
# Fails when any of the binaries, through any library it loads, needs Qt's
# Gui or Widgets library. Each must need Qt Core, so the check cannot pass on
# a file that ldd does not read.
set -u
status=0
for file in "$@"; do
    if ! libs=$(ldd "$file" 2>&1); then
        echo "FAIL: ldd cannot read $file: $libs"
        status=1
        continue
    fi
    if ! grep -q 'libQt6Core\.so' <<<"$libs"; then
        echo "FAIL: $file does not load libQt6Core; ldd said: $libs"
        status=1
    fi
    if gui=$(grep -E 'libQt6(Gui|Widgets)\.so' <<<"$libs"); then
        echo "FAIL: $(basename "$file") loads: $(tr -s ' \t' ' ' <<<"$gui")"
        status=1
    else
        echo "ok: $(basename "$file") loads no Gui or Widgets library"
    fi
done
exit $status
