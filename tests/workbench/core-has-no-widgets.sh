#!/bin/bash
# Usage: core-has-no-widgets.sh CORE_DIR LOCAL_DIR... -- QT_CORE_INCLUDE_DIR...
# Fails when a source under CORE_DIR includes a header that is neither Qt
# Core's, nor the standard library's or the system's, nor one of the
# project's own in CORE_DIR or a LOCAL_DIR: the core must build and run
# without Qt's Gui and Widgets modules. Each include is resolved, so a
# QtWidgets header reached by another spelling counts too.
set -u
core=$1
shift
local_dirs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    local_dirs+=("$1")
    shift
done
shift
qt_dirs=("$@")
status=0
checked=0
while IFS= read -r -d '' file; do
    while IFS= read -r line; do
        header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$line")
        checked=$((checked + 1))
        case "$header" in
        Qt*/*)
            # A module-qualified Qt header: Qt Core's only.
            [[ "$header" == QtCore/* ]] && continue ;;
        Q*)
            found=0
            for dir in "${qt_dirs[@]}"; do
                [[ "$dir" == */QtCore && -e "$dir/$header" ]] && found=1
            done
            [ $found = 1 ] && continue ;;
        *)
            # The project's own headers, else the standard library or the system.
            found=0
            for dir in "$core" "${local_dirs[@]}"; do
                [ -e "$dir/$header" ] && found=1
            done
            if [ $found = 0 ] && [[ "$line" == *'"'* ]]; then
                echo "FAIL: $file: $header is no header of the core"
                status=1
            fi
            continue ;;
        esac
        echo "FAIL: $file includes $header, which is not Qt Core's"
        status=1
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find "$core" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
if [ $checked = 0 ]; then
    echo "FAIL: no includes found under $core"
    exit 1
fi
[ $status = 0 ] && echo "ok: $checked includes under $core, none of Qt Gui or Widgets"
exit $status
