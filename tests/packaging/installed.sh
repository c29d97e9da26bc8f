#!/usr/bin/env bash
# Checks of the installed program, each in a fresh temporary prefix.
#   installed.sh install   install (the manual page too), validate the desktop files,
#                          page, check the run paths of the installed and the
#                          built binaries, start the installed Vantrel
#                          offscreen
#   installed.sh lookup    a host in the installed bin folder creates all its
#                          buttons through the installed Fadewell,
#                          found in the installed library folder with no
#                          registration
#   installed.sh buttons   the installed Vantrel creates its four command
#                          buttons through the installed Fadewell
#   installed.sh download  the installed Vantrel, on an X server, downloads a
#                          picture and an archive dropped on it, and its
#                          windows carry the names its desktop entry expects
#   installed.sh deb       cpack -G DEB: contents, and dependencies of vantrel
#                          and libfadewell1 that are exactly the owners of the
#                          libraries their binaries name and of the Qt plugins
#                          the unpacked Vantrel loads, among them libcurl's;
#                          then the unpacked Vantrel downloads as the
#                          installed one
#   installed.sh devdeb    the split of cpack -G DEB: vantrel holds the
#                          program, libfadewell1 the public libraries,
#                          vantrel-dev the headers, the development links,
#                          the CMake and pkg-config files and the Designer
#                          plugin, each depending on exactly that
#                          libfadewell1; the libraries export what a host
#                          needs; programs built against the unpacked
#                          libfadewell1 and vantrel-dev alone, with CMake and
#                          with pkg-config, run, carry no run path, and
#                          packaged as .debs pass lintian with no error
#   installed.sh lintian   lintian --pedantic --display-info
#                          --display-experimental finds nothing at all in the
#                          three packages
# Vantrel is started as a desktop starts it: by its bare name through PATH,
# from a folder that holds copies of a planted library under the names of its
# download module and control library; none of them may be loaded. The
# installed or unpacked tree is the same at the end as it was made: the
# program writes nothing into it, even when root runs it.
# The build's CMake passes the layout in the environment: CMAKE, CPACK,
# BUILD_DIR, BUILT_BINARIES (the build tree's files of what is installed,
# separated by colons), BIN_DIR, LIB_DIR (the private folder), PUBLIC_LIB_DIR,
# DESIGNER_DIR, DATA_DIR, MAN_DIR, APP_ID, GALLERY, INCLUDE_DIR, CMAKE_DIR,
# PKGCONFIG_DIR, the compiler and flags of a program built against the tree,
# HOST_CXX and HOST_CXX_FLAGS, the test of the real program with its X server
# runner, REAL_PROGRAM_TEST and XVFB_RUN, and the planted library,
# PLANTED_MODULE.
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

# The folder Vantrel is started from, with the planted copies; a copy that is
# loaded leaves the marker.
planted=$work/start
export VANTREL_PLANTED_MARKER=$work/planted-loaded
mkdir -p "$planted"
for name in libvantrel_curlfetch.so vantrel_curlfetch vantrel_curlfetch.so \
    libFadewell.so Fadewell libFadewell.so.1; do
    cp "$PLANTED_MODULE" "$planted/$name"
done

# Every entry of the tree $1 with its size and the time it last changed.
tree_listing() { find "$1" -printf '%P %s %T@\n' | LC_ALL=C sort; }
# The tree the program runs from, recorded as it was made; the end of the
# script compares it again.
record_tree() {
    tree=$1
    tree_listing "$tree" >"$work/tree.before"
}
tree=

# Every entry of an ELF file's run path names a folder relative to the
# file's own ($ORIGIN): none is absolute, none relative to the current folder,
# none empty (the loader reads an empty entry as the current folder). No run
# path at all is fine.
check_run_path() {
    local file=$1 path entry
    path=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
    [ -n "$path" ] || return 0
    [[ $path != *"::"* && $path != :* && $path != *: ]] || fail "$file: empty entry in run path $path"
    IFS=: read -ra entries <<<"$path"
    for entry in "${entries[@]}"; do
        [[ $entry == '$ORIGIN' || $entry == '$ORIGIN/'* ]] ||
            fail "$file: run path entry $entry is not relative to \$ORIGIN"
    done
}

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
    check_run_path "$file"
}

# Starts the Vantrel of the bin folder $1 (by default the installed one) by
# its bare name from the planted folder, its output into $2.out and $2.err
# (by default $work/vantrel); sets vantrel_pid.
start_vantrel() {
    local bin=${1:-$prefix/$BIN_DIR} out=${2:-$work/vantrel}
    (cd "$planted" && export PATH="$bin:$PATH" && exec Vantrel) >"$out.out" 2>"$out.err" &
    vantrel_pid=$!
    pids+=("$vantrel_pid")
}

# How many QuavButton_c the toolkit created, according to the log in $1,
# from the Fadewell file $2 (by default the installed one) found by
# reference, not through a registry.
buttons_created() {
    local fadewell
    fadewell=$(readlink -f "${2:-$prefix/$PUBLIC_LIB_DIR/libFadewell.so.1}")
    grep -cxF "toolkit.activation: created QuavButton_c from $fadewell (referenced)" "$1" || true
}

# Waits until the Vantrel started last has created its four command buttons
# (its window's start-up ran), as its log $1 says, with the Fadewell file $2
# (as for buttons_created). False when it ends first, or has not got there
# after 240 s, as long as the test may wait: CTest's time-out (300 s in
# scripts/test.sh) would end the script without its clean-up.
wait_until_up() {
    local until=$((SECONDS + 240))
    while ((SECONDS < until)); do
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
# The test starts it by name from a planted folder of its own and gives it
# a configuration folder of its own, so it starts from no settings.
real_program() {
    VANTREL_UNDER_TEST=$1 QT_QPA_PLATFORM=xcb "$XVFB_RUN" "$REAL_PROGRAM_TEST" \
        namesTheDesktopSees collectThenExit || fail "the real program's test on $1"
}

case $mode in
install)
    install_prefix
    record_tree "$prefix"
    desktop=$prefix/$DATA_DIR/applications/$APP_ID.desktop
    metainfo=$prefix/$DATA_DIR/metainfo/$APP_ID.metainfo.xml
    icon=$prefix/$DATA_DIR/icons/hicolor/scalable/apps/$APP_ID.svg
    manual=$prefix/$MAN_DIR/man1/Vantrel.1
    public=$prefix/$PUBLIC_LIB_DIR
    for f in "$prefix/$BIN_DIR/Vantrel" "$public/libvtoolkit.so.1" \
        "$public/libvbase.so.1" "$public/libFadewell.so.1" \
        "$prefix/$LIB_DIR/libvantrel_curlfetch.so" \
        "$desktop" "$metainfo" "$icon" "$manual"; do
        [ -e "$f" ] || fail "not installed: ${f#"$prefix"/}"
    done
    # The private folder holds only the download module.
    others=$(find "$prefix/$LIB_DIR" -mindepth 1 ! -name libvantrel_curlfetch.so)
    [ -z "$others" ] || fail "in the private folder besides the download module: $others"
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
    appstreamcli validate --pedantic --no-net "$metainfo" || fail "appstreamcli validate"
    # The entry names what is installed.
    grep -qx "Exec=Vantrel" "$desktop" || fail "Exec is not the installed program"
    grep -qx "Icon=$APP_ID" "$desktop" || fail "Icon is not the installed icon"
    grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch the installed desktop entry"
    grep -q '<svg' "$icon" || fail "the icon is not an SVG picture"

    check_resolves "$prefix/$BIN_DIR/Vantrel"
    check_resolves "$public/libFadewell.so.1"
    check_resolves "$public/libvtoolkit.so.1"
    check_resolves "$prefix/$LIB_DIR/libvantrel_curlfetch.so"
    check_resolves "$public/libvbase.so.1"
    if [ -n "${DESIGNER_DIR:-}" ]; then
        plugin=$prefix/$DESIGNER_DIR/libfadewell_designer.so
        [ -e "$plugin" ] || fail "not installed: the Designer plugin"
        check_resolves "$plugin"
    fi
    # The build tree's binaries search no folder relative to the current one either.
    IFS=: read -ra built <<<"$BUILT_BINARIES"
    for file in "${built[@]}"; do
        check_run_path "$file"
    done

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
    export LD_LIBRARY_PATH=$prefix/$PUBLIC_LIB_DIR
    "$prefix/$BIN_DIR/gallery" --screenshot "$work/shot.png" 2>"$work/gallery.err" || {
        cat "$work/gallery.err" >&2
        fail "the installed host did not find Fadewell in $PUBLIC_LIB_DIR"
    }
    [ -s "$work/shot.png" ] || fail "no screenshot"
    created=$(buttons_created "$work/gallery.err")
    [ "$created" -eq 19 ] || {
        cat "$work/gallery.err" >&2
        fail "the host created $created of its 19 buttons through the installed Fadewell"
    }
    # A copy beside the executable comes first.
    cp -L "$prefix/$PUBLIC_LIB_DIR/libFadewell.so.1" "$prefix/$BIN_DIR/libFadewell.so"
    "$prefix/$BIN_DIR/gallery" --screenshot "$work/shot2.png" 2>"$work/gallery2.err" ||
        { cat "$work/gallery2.err" >&2; fail "the host failed with a Fadewell beside it"; }
    created=$(buttons_created "$work/gallery2.err" "$prefix/$BIN_DIR/libFadewell.so")
    [ "$created" -eq 19 ] || fail "the host created $created of its 19 buttons through the Fadewell beside it"
    rm "$prefix/$BIN_DIR/libFadewell.so"
    # Without the installed library it fails: the folder is what it found.
    mkdir "$work/aside" && mv "$prefix/$PUBLIC_LIB_DIR"/libFadewell.so* "$work/aside/"
    if "$prefix/$BIN_DIR/gallery" --screenshot "$work/shot3.png" 2>"$work/gallery3.err"; then
        fail "the host created its buttons without the installed Fadewell"
    fi
    ;;
buttons)
    install_prefix
    record_tree "$prefix"
    start_vantrel
    # The four command buttons are created before the window is shown.
    wait_until_up "$work/vantrel.err" || true
    created=$(buttons_created "$work/vantrel.err")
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
    record_tree "$prefix"
    real_program "$prefix/$BIN_DIR/Vantrel"
    ;;
deb)
    make_debs
    runtime=$(ls "$work"/deb/vantrel_*.deb)
    library=$(ls "$work"/deb/libfadewell1_*.deb)
    dpkg-deb -c "$runtime" >"$work/contents"
    dpkg-deb -c "$library" >>"$work/contents"
    for f in "./usr/$BIN_DIR/Vantrel" "./usr/$PUBLIC_LIB_DIR/libFadewell.so.1" \
        "./usr/$LIB_DIR/libvantrel_curlfetch.so" "./usr/$MAN_DIR/man1/Vantrel.1.gz" \
        "./usr/$DATA_DIR/applications/$APP_ID.desktop" "./usr/$DATA_DIR/metainfo/$APP_ID.metainfo.xml" \
        "./usr/$DATA_DIR/icons/hicolor/scalable/apps/$APP_ID.svg"; do
        grep -qF " $f" "$work/contents" || fail "not in the packages: $f"
    done
    # Both unpacked into one root, as apt installs them together.
    dpkg-deb -x "$runtime" "$work/root"
    dpkg-deb -x "$library" "$work/root"
    record_tree "$work/root"
    # The installed package that owns the system file $1, asked once a file.
    declare -A owners=()
    owner_of() {
        if [ -z "${owners[$1]+set}" ]; then
            owners[$1]=$({ dpkg -S "$1" 2>/dev/null || dpkg -S "$(readlink -f "$1")" 2>/dev/null; } |
                head -1 | cut -d: -f1)
        fi
        owner=${owners[$1]}
    }
    # Which of the two packages holds the unpacked file $1 (a path in the root).
    for deb in "$runtime" "$library"; do
        dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/$(dpkg-deb -f "$deb" Package).files"
    done
    ours() {
        local name package
        for package in vantrel libfadewell1; do
            for name in "${1#"$work/root"}" "$(readlink -f "$1")"; do
                name=${name#"$work/root"}
                if grep -qxF ".$name" "$work/$package.files"; then
                    owner=$package
                    return
                fi
            done
        done
        owner=
    }
    # The packages the binaries of package $1 use: the owners of the
    # libraries they name (ours or the system's), and for vantrel the owners
    # of the plugins Qt loads into the unpacked program at run time (no
    # binary names those). Each must be among the package's dependencies, and
    # nothing is declared that it does not use.
    check_depends() {
        local deb=$1 package depends names used=() missing=() file direct lib owner
        package=$(dpkg-deb -f "$deb" Package)
        depends=$(dpkg-deb -f "$deb" Depends)
        echo "$package Depends: $depends"
        names=" $(sed -E 's/ *\([^)]*\)//g; s/,/ /g' <<<"$depends") "
        while read -r file; do
            file=$work/root/${file#./}
            [ -f "$file" ] && [ ! -L "$file" ] || continue
            readelf -h "$file" >/dev/null 2>&1 || continue
            direct=$(readelf -d "$file" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
            while read -r lib; do
                # Loaded through another library: that one's package depends on it.
                grep -qxF "$(basename "$lib")" <<<"$direct" || continue
                case $lib in
                "$work/root"/*) ours "$lib" ;;
                *) owner_of "$lib" ;;
                esac
                [ -n "$owner" ] || { missing+=("$lib (no package)"); continue; }
                [ "$owner" != "$package" ] || continue
                used+=("$owner")
                [[ $names == *" $owner "* ]] || missing+=("$owner (for $(basename "$file"))")
            done < <(env -u LD_LIBRARY_PATH ldd "$file" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p')
        done < <(dpkg-deb -c "$deb" | awk '$1 !~ /^[dl]/ { print $6 }')
        if [ "$package" = vantrel ]; then
            start_vantrel "$work/root/usr/$BIN_DIR" "$work/unpacked"
            wait_until_up "$work/unpacked.err" "$work/root/usr/$PUBLIC_LIB_DIR/libFadewell.so.1" &&
                kill -0 "$vantrel_pid" 2>/dev/null ||
                { cat "$work/unpacked.err" >&2; fail "the unpacked Vantrel did not come up, or ended on its own"; }
            plugins=$(grep -oE '/\S*/qt6/plugins/\S+\.so' "/proc/$vantrel_pid/maps" | sort -u)
            stop_vantrel
            [ -n "$plugins" ] || fail "the unpacked Vantrel loaded no Qt plugin"
            while read -r plugin; do
                owner_of "$plugin"
                [ -n "$owner" ] || { missing+=("$plugin (no package)"); continue; }
                used+=("$owner")
                [[ $names == *" $owner "* ]] || missing+=("$owner (for the plugin $(basename "$plugin"))")
            done <<<"$plugins"
            # The download module links libcurl.
            [[ $names == *" libcurl"* ]] || fail "vantrel does not depend on libcurl"
            # The Designer plugin is not in it, nor are Designer's libraries.
            [[ $names != *" libqt6designer"* ]] || fail "vantrel depends on Designer's libraries"
        fi
        ((${#missing[@]} == 0)) || fail "not among the dependencies of $package: ${missing[*]}"
        for name in $names; do
            [[ " ${used[*]} " == *" $name "* ]] || fail "$package declares but does not use: $name"
        done
    }
    check_depends "$runtime"
    check_depends "$library"
    real_program "$work/root/usr/$BIN_DIR/Vantrel"
    ;;
devdeb)
    make_debs
    runtime=$(ls "$work"/deb/vantrel_*.deb)
    library=$(ls "$work"/deb/libfadewell1_*.deb)
    dev=$(ls "$work"/deb/vantrel-dev_*.deb)
    [ "$(ls "$work"/deb/*.deb | wc -l)" -eq 3 ] || fail "not three packages: $(ls "$work"/deb)"
    [ "$(dpkg-deb -f "$runtime" Package)" = vantrel ] || fail "the program's package is not vantrel"
    [ "$(dpkg-deb -f "$library" Package)" = libfadewell1 ] || fail "the library package is not libfadewell1"
    [ "$(dpkg-deb -f "$dev" Package)" = vantrel-dev ] || fail "the development package is not vantrel-dev"
    # Paths without the leading ".", symbolic links as "path -> target".
    listing() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); l = $6; if ($7 == "->") l = l " -> " $8; print l }'; }
    listing "$runtime" >"$work/runtime.list"
    listing "$library" >"$work/library.list"
    listing "$dev" >"$work/dev.list"
    has() { grep -qE "^$2( |\$)" "$work/$1.list" || fail "not in $1: $2"; }
    lacks() { ! grep -qE "^$2( |\$)" "$work/$1.list" || fail "in $1, which must not hold it: $(grep -E "^$2( |\$)" "$work/$1.list")"; }
    lib=/usr/$PUBLIC_LIB_DIR
    has runtime "/usr/$BIN_DIR/Vantrel"
    has runtime "/usr/$LIB_DIR/libvantrel_curlfetch\.so"
    for name in libvtoolkit libvbase libFadewell; do
        # The runtime name, as the SONAME gives it.
        has library "$lib/$name\.so\.1 -> $name\.so\.1\.[0-9.]*"
        has library "$lib/$name\.so\.1\.[0-9.]*"
        has dev "$lib/$name\.so -> $name\.so\.1"
        lacks library "$lib/$name\.so"
        lacks runtime "$lib/$name\.so[^ ]*"
    done
    for f in QuavButton_c.h QuavPresets.h fadewell_export.h usercontrol.h oletypes.h toolkit_export.h; do
        has dev "/usr/$INCLUDE_DIR/$f"
    done
    # Nothing of a host's include path but the one folder.
    others=$(grep -E '^/usr/include/' "$work/dev.list" | grep -vE "^/usr/$INCLUDE_DIR/[^/]+$" || true)
    [ -z "$others" ] || fail "headers outside /usr/$INCLUDE_DIR: $others"
    has dev "/usr/$CMAKE_DIR/FadewellConfig\.cmake"
    has dev "/usr/$CMAKE_DIR/FadewellConfigVersion\.cmake"
    has dev "/usr/$CMAKE_DIR/FadewellTargets\.cmake"
    has dev "/usr/$PKGCONFIG_DIR/fadewell\.pc"
    if [ -n "${DESIGNER_DIR:-}" ]; then
        has dev "/usr/$DESIGNER_DIR/libfadewell_designer\.so"
    fi
    # Nothing is in two packages; only the documentation folders' names match.
    dup=$(cat "$work"/{runtime,library,dev}.list | cut -d' ' -f1 | sort | uniq -d)
    [ -z "$dup" ] || fail "in two packages: $dup"
    lacks dev "/usr/$BIN_DIR/Vantrel"
    lacks dev "$lib/lib[^ ]*\.so\.[0-9.]*"
    for package in runtime library; do
        lacks $package "/usr/(include|$CMAKE_DIR|$PKGCONFIG_DIR)/.*"
        [ -z "${DESIGNER_DIR:-}" ] || lacks $package "/usr/$DESIGNER_DIR/.*"
    done
    lacks library "/usr/$BIN_DIR/.*"
    # The program and the development files depend on the very library
    # package they were built with; the library on neither of them.
    version=$(dpkg-deb -f "$library" Version)
    for deb in "$runtime" "$dev"; do
        grep -qE "(^|, )libfadewell1 \(= $version\)(,|$)" <<<"$(dpkg-deb -f "$deb" Depends)" ||
            fail "$(dpkg-deb -f "$deb" Package) does not depend on libfadewell1 (= $version)"
    done
    grep -qE "(^|, )qt6-base-dev(,|$| )" <<<"$(dpkg-deb -f "$dev" Depends)" ||
        fail "vantrel-dev does not depend on the Qt headers its headers include"
    ! grep -qE "(^|, )vantrel" <<<"$(dpkg-deb -f "$library" Depends)" ||
        fail "the library package depends on the program or the development package"
    ! grep -qE "(^|, )vantrel-dev" <<<"$(dpkg-deb -f "$runtime" Depends)" ||
        fail "the program depends on the development package"
    # A program built against the libraries finds them without a run path.
    dpkg-deb -x "$library" "$work/root"
    dpkg-deb -x "$dev" "$work/root"
    # Fadewell exports the server's entry points and the class, nothing else;
    # the toolkit and the base library only their own names, nothing of
    # their inner helpers.
    # The exports of library $1 that pattern $2 does not allow, besides what
    # the linker and the C++ runtime always export (vague-linkage type
    # information of the standard library's types).
    unexpected_exports() {
        local others
        others=$(nm -DC --defined-only "$1" | cut -d' ' -f3- |
            grep -vE "^(_edata|_end|__bss_start|(typeinfo|typeinfo name) for std::.*|std::.*::__tag)\$" |
            grep -vE "$2" || true)
        # A build checked for undefined behaviour also exports the type names
        # its function-type checks compare.
        if [[ ${HOST_CXX_FLAGS:-} == *undefined* ]]; then
            others=$(grep -vE '^typeinfo (name )?for ' <<<"$others" || true)
        fi
        # A build with the fuzzers' coverage also exports the bounds of its
        # coverage sections.
        if [[ ${FUZZ_COVERAGE:-OFF} == ON ]]; then
            others=$(grep -vE '^__(start|stop)___sancov_' <<<"$others" || true)
        fi
        echo "$others"
    }
    # Fadewell exports the server's entry points and the class, nothing else.
    others=$(unexpected_exports "$work/root$lib/libFadewell.so.1" \
        '^((non-virtual |virtual )?thunk to )?(QuavButton_c::.*|(typeinfo|typeinfo name|vtable) for QuavButton_c|Dll(RegisterServer|UnregisterServer|GetClassObject|CanUnloadNow))$')
    [ -z "$others" ] || fail "Fadewell exports more than the class and the entry points: $others"
    exported=$(nm -DC --defined-only "$work/root$lib/libFadewell.so.1" | cut -d' ' -f3-)
    grep -qxF 'QuavButton_c::QuavButton_c(QWidget*)' <<<"$exported" ||
        fail "Fadewell does not export QuavButton_c"
    # The toolkit and the base library export their own interface: names of
    # theirs that are not inner helpers, and none of the templates of Qt or
    # of the standard library that their code instantiates.
    for name in libvtoolkit:tk libvbase:vbase; do
        space=${name#*:}
        name=${name%:*}
        others=$(unexpected_exports "$work/root$lib/$name.so.1" \
            "^((non-virtual |virtual )?thunk to |(typeinfo|typeinfo name|vtable) for )?$space::")
        others+=$(nm -DC --defined-only "$work/root$lib/$name.so.1" | grep -E "$space::detail::|anonymous namespace" || true)
        [ -z "$others" ] || fail "$name exports more than its interface: $others"
        echo "$name exports $(nm -D --defined-only "$work/root$lib/$name.so.1" | wc -l) symbols"
    done
    cat >"$work/host.cpp" <<'CPP'
#include <QApplication>
#include <Fadewell/QuavButton_c.h>
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QuavButton_c button;
    button.setAppearance(QuavButton_c::NeonBlue);
    return button.Appearance() == QuavButton_c::NeonBlue && button.Caption() == "Quav" ? 0 : 1;
}
CPP
    # A header of the host's own with the name of one of ours stays the host's.
    mkdir -p "$work/hostinclude"
    printf '#error "the host'"'"'s own usercontrol.h"\n' >"$work/hostinclude/usercontrol.h"
    # Through pkg-config: its flags alone are what the code needs.
    flags=$(PKG_CONFIG_PATH=$work/root/usr/$PKGCONFIG_DIR pkg-config --cflags --libs fadewell) ||
        fail "pkg-config does not know fadewell"
    [[ $flags != *rpath* ]] || fail "pkg-config hands a run path to programs: $flags"
    mkdir -p "$work/pkgconfig-host/usr/bin"
    # shellcheck disable=SC2086
    "${HOST_CXX:-c++}" ${HOST_CXX_FLAGS:-} -I"$work/hostinclude" -o "$work/pkgconfig-host/usr/bin/fadewell-pkgconfig-host" \
        "$work/host.cpp" $flags 2>"$work/host.err" ||
        { cat "$work/host.err" >&2; fail "a program does not build through pkg-config fadewell"; }
    # Through CMake's package, installed with its own install rule.
    mkdir -p "$work/cmakehost"
    cp "$work/host.cpp" "$work/cmakehost/host.cpp"
    cat >"$work/cmakehost/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(host LANGUAGES CXX)
find_package(Fadewell REQUIRED)
add_executable(fadewell-cmake-host host.cpp)
target_include_directories(fadewell-cmake-host PRIVATE ${HOST_INCLUDE})
target_link_libraries(fadewell-cmake-host PRIVATE Fadewell::Fadewell)
install(TARGETS fadewell-cmake-host)
CMAKE
    "$CMAKE" -S "$work/cmakehost" -B "$work/cmakehost/build" -DCMAKE_PREFIX_PATH="$work/root/usr" \
        -DCMAKE_CXX_COMPILER="${HOST_CXX:-c++}" -DCMAKE_CXX_FLAGS="${HOST_CXX_FLAGS:-}" \
        -DHOST_INCLUDE="$work/hostinclude" -DCMAKE_BUILD_TYPE=Release >"$work/cmakehost.log" 2>&1 &&
        "$CMAKE" --build "$work/cmakehost/build" >>"$work/cmakehost.log" 2>&1 &&
        "$CMAKE" --install "$work/cmakehost/build" --prefix "$work/cmake-host/usr" >>"$work/cmakehost.log" 2>&1 ||
        { cat "$work/cmakehost.log" >&2; fail "a program does not build with find_package(Fadewell)"; }
    export LD_LIBRARY_PATH=$work/root$lib
    for host in pkgconfig-host/usr/bin/fadewell-pkgconfig-host cmake-host/usr/bin/fadewell-cmake-host; do
        ! grep -qE 'RPATH|RUNPATH' <<<"$(readelf -d "$work/$host")" ||
            fail "$host carries a run path: $(readelf -d "$work/$host" | grep -E 'RPATH|RUNPATH')"
        "$work/$host" 2>"$work/host.run" || { cat "$work/host.run" >&2; fail "$host failed"; }
    done
    unset LD_LIBRARY_PATH
    # Each packaged as a user of libfadewell1 packages it: lintian finds no error.
    if ! command -v lintian >/dev/null; then
        echo "SKIP   : the programs' packages: lintian is not installed (scripts/setup.sh installs it)"
    else
        for host in pkgconfig-host cmake-host; do
            name=fadewell-$host
            package_tree=$work/$host
            mkdir -p "$package_tree/DEBIAN" "$package_tree/usr/share/doc/$name"
            cat >"$package_tree/DEBIAN/control" <<CONTROL
Package: $name
Version: 1.0
Architecture: $(dpkg --print-architecture)
Maintainer: Fadewell host <host@example.org>
Depends: libfadewell1, libc6, libqt6core6, libqt6gui6, libqt6widgets6, libstdc++6, libgcc-s1
Section: misc
Priority: optional
Description: program that shows one Fadewell button
 It is built against the unpacked libfadewell1 and vantrel-dev packages
 alone, to see that a program linking Fadewell packages cleanly.
CONTROL
            printf '%s\n' 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
                "Upstream-Name: $name" '' 'Files: *' 'Copyright: 2026 Fadewell host' 'License: public-domain' \
                ' This test program is in the public domain.' >"$package_tree/usr/share/doc/$name/copyright"
            printf '%s\n' "$name (1.0) unstable; urgency=medium" '' '  * First build.' '' \
                ' -- Fadewell host <host@example.org>  Tue, 22 Dec 2026 12:00:00 +0000' |
                gzip -9n >"$package_tree/usr/share/doc/$name/changelog.gz"
            strip --remove-section=.comment --remove-section=.note "$package_tree"/usr/bin/*
            dpkg-deb --root-owner-group --build "$package_tree" "$work/$name.deb" >/dev/null ||
                fail "dpkg-deb --build $name"
            lintian "$work/$name.deb" >"$work/$name.lintian" 2>&1 || true
            ! grep -E '^E: ' "$work/$name.lintian" ||
                fail "lintian finds errors in a program built against Fadewell"
        done
    fi
    ;;
lintian)
    # Exit code 77: skipped, for CTest.
    skip() {
        echo "SKIP   : $1"
        exit 77
    }
    command -v lintian >/dev/null || skip "lintian is not installed (scripts/setup.sh installs it)"
    # A checked build's binaries carry the sanitizers instead of the
    # hardening that ships.
    [[ ${HOST_CXX_FLAGS:-} != *sanitize* && ${FUZZ_COVERAGE:-OFF} != ON ]] ||
        skip "the packages of a checked build are not the ones that ship"
    make_debs
    # As root lintian says once that it runs as root; that is not about the packages.
    lintian --pedantic --display-info --display-experimental "$work"/deb/*.deb 2>&1 |
        grep -vx 'running with root privileges is not recommended!' >"$work/lintian.out" || true
    [ ! -s "$work/lintian.out" ] || { cat "$work/lintian.out" >&2; fail "lintian finds something in the packages"; }
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
if [ -e "$VANTREL_PLANTED_MARKER" ]; then
    fail "planted libraries were loaded: $(cat "$VANTREL_PLANTED_MARKER")"
fi
if [ -n "$tree" ]; then
    tree_listing "$tree" >"$work/tree.after"
    diff "$work/tree.before" "$work/tree.after" >&2 || fail "the program changed its tree $tree"
fi
echo "ok: $mode"
