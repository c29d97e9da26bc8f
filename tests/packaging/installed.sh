#!/usr/bin/env bash
# Checks of the installed program, each in a fresh temporary prefix.
#   installed.sh install   install, validate the desktop files, check the run
#                          paths, start the installed Vantrel offscreen
#   installed.sh lookup    a host in the installed bin folder creates all its
#                          buttons through the installed Fadewell,
#                          found in the installed library folder with no
#                          registration
#   installed.sh buttons   the installed Vantrel creates its four command
#                          buttons through the installed Fadewell
#   installed.sh download  the installed Vantrel, on an X server, downloads a
#                          picture and an archive dropped on it, and its
#                          windows carry the names its desktop entry expects
#   installed.sh deb       cpack -G DEB: contents, and dependencies that are
#                          exactly the owners of the libraries the packaged
#                          binaries name and of the Qt plugins the unpacked
#                          Vantrel loads, among them libcurl's; then the
#                          unpacked Vantrel downloads as the installed one
#   installed.sh devdeb    the split of cpack -G DEB: the runtime package
#                          holds no development file, vantrel-dev holds the
#                          headers, the development link, the CMake and
#                          pkg-config files and the Designer plugin and
#                          depends on exactly that runtime; a program links
#                          against the two unpacked together through
#                          pkg-config and runs
# The build's CMake passes the layout in the environment: CMAKE, CPACK,
# BUILD_DIR, BIN_DIR, LIB_DIR, DESIGNER_DIR, DATA_DIR, APP_ID, GALLERY,
# INCLUDE_DIR, CMAKE_DIR, PKGCONFIG_DIR, the compiler and flags of a program
# built against the tree, HOST_CXX and HOST_CXX_FLAGS, and the test of the
# real program with its X server runner, REAL_PROGRAM_TEST and XVFB_RUN.
set -euo pipefail

mode=${1:?mode}
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-installed.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
install_prefix() {
    "$CMAKE" --install "$BUILD_DIR" --prefix "$prefix" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log" >&2; fail "cmake --install"; }
}

# The build's Debian packages, into $work/deb.
make_debs() {
    "$CPACK" -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
}

# A private home, so nothing the program writes reaches the user's folders.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The toolkit reports each control it creates, with the file that served it.
export QT_LOGGING_RULES="toolkit.activation.debug=true"

# Every library an ELF file needs resolves, and none from the build tree.
check_resolves() {
    local file=$1 out
    out=$(env -u LD_LIBRARY_PATH ldd "$file") || fail "ldd $file"
    if grep -q 'not found' <<<"$out"; then
        fail "$file: unresolved libraries: $(grep 'not found' <<<"$out" | tr -s ' \t' ' ')"
    fi
    if grep -qF "$BUILD_DIR" <<<"$out"; then
        fail "$file loads from the build tree"
    fi
    readelf -d "$file" | grep -E 'RUNPATH|RPATH' | grep -q '\$ORIGIN' || fail "$file: run path is not \$ORIGIN-relative"
}

# Starts the installed Vantrel; sets vantrel_pid.
start_vantrel() {
    "$prefix/$BIN_DIR/Vantrel" >"$work/vantrel.out" 2>"$work/vantrel.err" &
    vantrel_pid=$!
    pids+=("$vantrel_pid")
}

# How many QuavButton_c the toolkit created, according to the log in $1,
# from the Fadewell file $2 (by default the installed one) found by
# reference, not through a registry.
buttons_created() {
    local fadewell
    fadewell=$(readlink -f "${2:-$prefix/$LIB_DIR/libFadewell.so}")
    grep -cxF "toolkit.activation: created QuavButton_c from $fadewell (referenced)" "$1" || true
}

# Waits until the Vantrel started last has created its four command buttons
# (its window's start-up ran), as its log $1 says, with the Fadewell file $2
# (as for buttons_created). False when it ends first or never gets there.
wait_until_up() {
    for _ in $(seq 300); do
        [ "$(buttons_created "$1" "${2:-}")" -ge 4 ] && return 0
        kill -0 "$vantrel_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

stop_vantrel() {
    kill "$vantrel_pid" 2>/dev/null || true
    wait "$vantrel_pid" 2>/dev/null || true
}

# The test of the real program on the Vantrel $1 of an installed tree, under
# an X server of its own: its windows' names against the tree's desktop
# entry, and whole collections whose picture and archive the installed
# program downloads from the test's loopback server.
real_program() {
    # It starts from no settings: those of an earlier start go.
    rm -f "$(dirname "$1")/Vantrel.ini"
    VANTREL_UNDER_TEST=$1 QT_QPA_PLATFORM=xcb "$XVFB_RUN" "$REAL_PROGRAM_TEST" \
        namesTheDesktopSees collectThenExit || fail "the real program's test on $1"
}

case $mode in
install)
    install_prefix
    desktop=$prefix/$DATA_DIR/applications/$APP_ID.desktop
    metainfo=$prefix/$DATA_DIR/metainfo/$APP_ID.metainfo.xml
    icon=$prefix/$DATA_DIR/icons/hicolor/scalable/apps/$APP_ID.svg
    for f in "$prefix/$BIN_DIR/Vantrel" "$prefix/$LIB_DIR/libvtoolkit.so.1" \
        "$prefix/$LIB_DIR/libvbase.so.1" "$prefix/$LIB_DIR/libFadewell.so" \
        "$prefix/$LIB_DIR/libvantrel_curlfetch.so" \
        "$desktop" "$metainfo" "$icon"; do
        [ -e "$f" ] || fail "not installed: ${f#"$prefix"/}"
    done
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
    appstreamcli validate --pedantic --no-net "$metainfo" || fail "appstreamcli validate"
    # The entry names what is installed.
    grep -qx "Exec=Vantrel" "$desktop" || fail "Exec is not the installed program"
    grep -qx "Icon=$APP_ID" "$desktop" || fail "Icon is not the installed icon"
    grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch the installed desktop entry"
    grep -q '<svg' "$icon" || fail "the icon is not an SVG picture"

    check_resolves "$prefix/$BIN_DIR/Vantrel"
    check_resolves "$prefix/$LIB_DIR/libFadewell.so"
    check_resolves "$prefix/$LIB_DIR/libvtoolkit.so.1"
    check_resolves "$prefix/$LIB_DIR/libvantrel_curlfetch.so"
    check_resolves "$prefix/$LIB_DIR/libvbase.so.1"
    if [ -n "${DESIGNER_DIR:-}" ]; then
        plugin=$prefix/$DESIGNER_DIR/libfadewell_designer.so
        [ -e "$plugin" ] || fail "not installed: the Designer plugin"
        check_resolves "$plugin"
    fi

    start_vantrel
    wait_until_up "$work/vantrel.err" && kill -0 "$vantrel_pid" 2>/dev/null || {
        cat "$work/vantrel.err" >&2
        fail "the installed Vantrel did not come up, or ended on its own"
    }
    stop_vantrel
    ;;
lookup)
    install_prefix
    # The gallery hosts through the toolkit one button per preset and three
    # examples. Copied into the installed bin folder, nothing lies beside it
    # but itself.
    cp "$GALLERY" "$prefix/$BIN_DIR/gallery"
    export LD_LIBRARY_PATH=$prefix/$LIB_DIR
    "$prefix/$BIN_DIR/gallery" --screenshot "$work/shot.png" 2>"$work/gallery.err" || {
        cat "$work/gallery.err" >&2
        fail "the installed host did not find Fadewell in $LIB_DIR"
    }
    [ -s "$work/shot.png" ] || fail "no screenshot"
    created=$(buttons_created "$work/gallery.err")
    [ "$created" -eq 19 ] || {
        cat "$work/gallery.err" >&2
        fail "the host created $created of its 19 buttons through the installed Fadewell"
    }
    # A copy beside the executable comes first.
    cp -L "$prefix/$LIB_DIR/libFadewell.so" "$prefix/$BIN_DIR/libFadewell.so"
    "$prefix/$BIN_DIR/gallery" --screenshot "$work/shot2.png" 2>"$work/gallery2.err" ||
        { cat "$work/gallery2.err" >&2; fail "the host failed with a Fadewell beside it"; }
    created=$(buttons_created "$work/gallery2.err" "$prefix/$BIN_DIR/libFadewell.so")
    [ "$created" -eq 19 ] || fail "the host created $created of its 19 buttons through the Fadewell beside it"
    rm "$prefix/$BIN_DIR/libFadewell.so"
    # Without the installed library it fails: the folder is what it found.
    mkdir "$work/aside" && mv "$prefix/$LIB_DIR"/libFadewell.so* "$work/aside/"
    if "$prefix/$BIN_DIR/gallery" --screenshot "$work/shot3.png" 2>"$work/gallery3.err"; then
        fail "the host created its buttons without the installed Fadewell"
    fi
    ;;
buttons)
    install_prefix
    start_vantrel
    # The four command buttons are created before the window is shown.
    created=0
    for _ in $(seq 100); do
        created=$(buttons_created "$work/vantrel.err")
        [ "$created" -ge 4 ] && break
        kill -0 "$vantrel_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$vantrel_pid" 2>/dev/null || {
        cat "$work/vantrel.err" >&2
        fail "the installed Vantrel ended on its own"
    }
    stop_vantrel
    [ "$created" -eq 4 ] || {
        cat "$work/vantrel.err" >&2
        fail "the installed Vantrel created $created of its 4 command buttons through the installed Fadewell"
    }
    ;;
download)
    install_prefix
    real_program "$prefix/$BIN_DIR/Vantrel"
    ;;
deb)
    make_debs
    deb=$(ls "$work"/deb/vantrel_*.deb)
    dpkg-deb -c "$deb" >"$work/contents"
    for f in "./usr/$BIN_DIR/Vantrel" "./usr/$LIB_DIR/libFadewell.so" \
        "./usr/$LIB_DIR/libvantrel_curlfetch.so" \
        "./usr/$DATA_DIR/applications/$APP_ID.desktop" "./usr/$DATA_DIR/metainfo/$APP_ID.metainfo.xml" \
        "./usr/$DATA_DIR/icons/hicolor/scalable/apps/$APP_ID.svg"; do
        grep -qF " $f" "$work/contents" || fail "not in the package: $f"
    done
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    names=" $(sed -E 's/ *\([^)]*\)//g; s/,/ /g' <<<"$depends") "
    # The download module links libcurl.
    [[ $names == *" libcurl"* ]] || fail "the package does not depend on libcurl"
    dpkg-deb -x "$deb" "$work/root"
    # The packages the packaged binaries use: the owners of the libraries they
    # name, and the owners of the plugins Qt loads into the unpacked program at
    # run time (no binary names those).
    owner_of() {
        { dpkg -S "$1" 2>/dev/null || dpkg -S "$(readlink -f "$1")" 2>/dev/null; } |
            head -1 | cut -d: -f1
    }
    used=()
    missing=()
    while IFS= read -r -d '' file; do
        readelf -h "$file" >/dev/null 2>&1 || continue
        direct=$(readelf -d "$file" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
        while read -r lib; do
            case $lib in "$work/root"/*) continue ;; esac
            # Loaded through another package's library: that package depends on it.
            grep -qxF "$(basename "$lib")" <<<"$direct" || continue
            owner=$(owner_of "$lib")
            [ -n "$owner" ] || { missing+=("$lib (no package)"); continue; }
            used+=("$owner")
            [[ $names == *" $owner "* ]] || missing+=("$owner (for $(basename "$file"))")
        done < <(env -u LD_LIBRARY_PATH ldd "$file" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p')
    done < <(find "$work/root" -type f -print0)
    "$work/root/usr/$BIN_DIR/Vantrel" >"$work/unpacked.out" 2>"$work/unpacked.err" &
    vantrel_pid=$!
    pids+=("$vantrel_pid")
    wait_until_up "$work/unpacked.err" "$work/root/usr/$LIB_DIR/libFadewell.so" &&
        kill -0 "$vantrel_pid" 2>/dev/null ||
        { cat "$work/unpacked.err" >&2; fail "the unpacked Vantrel did not come up, or ended on its own"; }
    plugins=$(grep -oE '/\S*/qt6/plugins/\S+\.so' "/proc/$vantrel_pid/maps" | sort -u)
    stop_vantrel
    [ -n "$plugins" ] || fail "the unpacked Vantrel loaded no Qt plugin"
    while read -r plugin; do
        owner=$(owner_of "$plugin")
        [ -n "$owner" ] || { missing+=("$plugin (no package)"); continue; }
        used+=("$owner")
        [[ $names == *" $owner "* ]] || missing+=("$owner (for the plugin $(basename "$plugin"))")
    done <<<"$plugins"
    ((${#missing[@]} == 0)) || fail "not among the dependencies: ${missing[*]}"
    # The Designer plugin comes along, but not Designer.
    [[ $names != *" libqt6designer"* ]] || fail "the package depends on Designer's libraries"
    # And nothing is declared that the program does not use.
    for name in $names; do
        [[ " ${used[*]} " == *" $name "* ]] || fail "declared but not used: $name"
    done
    real_program "$work/root/usr/$BIN_DIR/Vantrel"
    ;;
devdeb)
    make_debs
    runtime=$(ls "$work"/deb/vantrel_*.deb)
    dev=$(ls "$work"/deb/vantrel-dev_*.deb)
    [ "$(ls "$work"/deb/*.deb | wc -l)" -eq 2 ] || fail "not two packages: $(ls "$work"/deb)"
    [ "$(dpkg-deb -f "$runtime" Package)" = vantrel ] || fail "the runtime package is not vantrel"
    [ "$(dpkg-deb -f "$dev" Package)" = vantrel-dev ] || fail "the development package is not vantrel-dev"
    # Paths without the leading ".", symbolic links as "path -> target".
    listing() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); l = $6; if ($7 == "->") l = l " -> " $8; print l }'; }
    listing "$runtime" >"$work/runtime.list"
    listing "$dev" >"$work/dev.list"
    has() { grep -qE "^$2( |\$)" "$work/$1.list" || fail "not in $1: $2"; }
    lacks() { ! grep -qE "^$2( |\$)" "$work/$1.list" || fail "in $1, which must not hold it: $(grep -E "^$2( |\$)" "$work/$1.list")"; }
    lib=/usr/$LIB_DIR
    has runtime "/usr/$BIN_DIR/Vantrel"
    has runtime "$lib/libvtoolkit\.so\.1"
    has runtime "$lib/libFadewell\.so\.1"
    # The unversioned Fadewell is the name a window description references.
    has runtime "$lib/libFadewell\.so"
    for f in QuavButton_c.h fadewell_export.h usercontrol.h oletypes.h toolkit_export.h; do
        has dev "/usr/$INCLUDE_DIR/$f"
        lacks runtime "/usr/$INCLUDE_DIR/$f"
    done
    has dev "$lib/libvtoolkit\.so -> libvtoolkit\.so\.1"
    lacks runtime "$lib/libvtoolkit\.so"
    has dev "/usr/$CMAKE_DIR/FadewellConfig\.cmake"
    has dev "/usr/$CMAKE_DIR/FadewellConfigVersion\.cmake"
    has dev "/usr/$CMAKE_DIR/FadewellTargets\.cmake"
    has dev "/usr/$PKGCONFIG_DIR/fadewell\.pc"
    if [ -n "${DESIGNER_DIR:-}" ]; then
        has dev "/usr/$DESIGNER_DIR/libfadewell_designer\.so"
        lacks runtime "/usr/$DESIGNER_DIR/libfadewell_designer\.so"
    fi
    # Nothing is in both, and the development package holds no runtime file.
    dup=$(cut -d' ' -f1 "$work/runtime.list" | sort | comm -12 - <(cut -d' ' -f1 "$work/dev.list" | sort))
    [ -z "$dup" ] || fail "in both packages: $dup"
    lacks dev "/usr/$BIN_DIR/Vantrel"
    lacks dev "$lib/lib[^ ]*\.so\.[0-9.]*"
    lacks runtime "/usr/(include|$CMAKE_DIR|$PKGCONFIG_DIR)/.*"
    # vantrel-dev depends on the very runtime it was built with.
    version=$(dpkg-deb -f "$runtime" Version)
    depends=$(dpkg-deb -f "$dev" Depends)
    echo "vantrel-dev Depends: $depends"
    grep -qE "(^|, )vantrel \(= $version\)(,|$)" <<<"$depends" ||
        fail "vantrel-dev does not depend on vantrel (= $version)"
    grep -qE "(^|, )qt6-base-dev(,|$| )" <<<"$depends" ||
        fail "vantrel-dev does not depend on the Qt headers its headers include"
    ! grep -qE "(^|, )vantrel-dev" <<<"$(dpkg-deb -f "$runtime" Depends)" ||
        fail "the runtime depends on the development package"
    # Both unpacked into one root link a program through pkg-config alone.
    dpkg-deb -x "$runtime" "$work/root"
    dpkg-deb -x "$dev" "$work/root"
    # Fadewell exports the server's entry points and the class, nothing else.
    exported=$(nm -DC --defined-only "$work/root$lib/libFadewell.so" | cut -d' ' -f3-)
    others=$(echo "$exported" |
        grep -vE '^((non-virtual |virtual )?thunk to )?(QuavButton_c::.*|(typeinfo|typeinfo name|vtable) for QuavButton_c|Dll(RegisterServer|UnregisterServer|GetClassObject|CanUnloadNow)|_edata|_end|__bss_start)$' || true)
    # A build checked for undefined behaviour also exports the type names its
    # function-type checks compare.
    if [[ ${HOST_CXX_FLAGS:-} == *undefined* ]]; then
        others=$(grep -vE '^typeinfo (name )?for ' <<<"$others" || true)
    fi
    # A build with the fuzzers' coverage also exports the bounds of its
    # coverage sections.
    if [[ ${FUZZ_COVERAGE:-OFF} == ON ]]; then
        others=$(grep -vE '^__(start|stop)___sancov_' <<<"$others" || true)
    fi
    [ -z "$others" ] || fail "Fadewell exports more than the class and the entry points: $others"
    grep -qxF 'QuavButton_c::QuavButton_c(QWidget*)' <<<"$exported" ||
        fail "Fadewell does not export QuavButton_c"
    cat >"$work/host.cpp" <<'CPP'
#include <QApplication>
#include <QuavButton_c.h>
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QuavButton_c button;
    button.setAppearance(QuavButton_c::NeonBlue);
    return button.Appearance() == QuavButton_c::NeonBlue && button.Caption() == "Quav" ? 0 : 1;
}
CPP
    flags=$(PKG_CONFIG_PATH=$work/root/usr/$PKGCONFIG_DIR pkg-config --cflags --libs fadewell) ||
        fail "pkg-config does not know fadewell"
    # shellcheck disable=SC2086
    "${HOST_CXX:-c++}" -std=c++20 -fPIC ${HOST_CXX_FLAGS:-} -o "$work/host" "$work/host.cpp" $flags 2>"$work/host.err" ||
        { cat "$work/host.err" >&2; fail "a program does not build through pkg-config fadewell"; }
    "$work/host" 2>"$work/host.run" || { cat "$work/host.run" >&2; fail "the program built through pkg-config failed"; }
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "ok: $mode"
